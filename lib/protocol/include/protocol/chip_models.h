// The chip models of the bridge family and the identification register
// values each one shows. The device library matches a bridge against this
// table; the simulated bridge shows the values of the row it plays.
#pragma once

#include <cstdint>

namespace protocol {

constexpr int32_t kNoKey = -1;  // the row does not list this key

struct ChipModelRow {
  uint16_t modelId;
  uint8_t series;
  const char* modelName;
  const char* interfaceName;
  int32_t chipId;   // upper 16 bits of the hardware identification register
  int32_t chipRev;  // lower 16 bits of the same register
  int32_t bondId;   // bits 16-23 of the internal identification register, or kNoKey
  int32_t package;  // package strap (read only for chip id 0xA001), or kNoKey
};

// Searched in this order; the first matching row wins. There is no model 5.
constexpr ChipModelRow kChipModels[] = {
    {1, 1, "XPE0405", "PCIE", 0xA001, 0, 0, 2},
    {2, 1, "XPE0405", "SATA", 0xA001, 0, 0, 4},
    {3, 2, "KX5530A", "PCIE", 0xA001, 1, 0, 2},
    {4, 2, "KX5530A_PD(*)", "PCIE", 0xA001, 1, 0, 1},
    {6, 2, "KM3390", "PCIE", 0xA001, 1, 1, kNoKey},
    {7, 3, "KX5530B", "PCIE", 0xA001, 2, 0, 2},
    {8, 3, "KX5510B(*)", "SATA", 0xA001, 2, 0, 4},
    {9, 3, "KX5530B-PD", "PCIE PD", 0xA001, 2, 0, 1},
    {10, 3, "KX5530B-CG", "PCIE/SATA", 0xA001, 2, 2, 2},
    {11, 3, "KX5530B-CG-PD", "PCIE/SATA PD", 0xA001, 2, 2, 1},
    {12, 3, "KX5530AMB-VBS-CG", "PCIE/SATA", 0xA001, 2, 3, kNoKey},
    {13, 3, "KX5535DS-CG", "SD", 0xA001, 2, 4, kNoKey},
    {14, 3, "KX5510B-VBA-CG", "SATA", 0xA001, 2, 5, kNoKey},
    {15, 4, "XPE0612", "PCIE/SATA", 0xA001, 3, 0, 2},
    {16, 4, "XPE0612(*)", "SATA", 0xA001, 3, 0, 4},
    {17, 5, "XPE0628", "PCIE/SATA", 0xA002, 0, kNoKey, kNoKey},
    {18, 6, "KX5570", "PCIE/SATA", 0xA002, 1, kNoKey, kNoKey},
    {19, 7, "KX5515-VAA-CG", "SATA", 0xA003, 0, 0, kNoKey},
    {20, 7, "KX5515R-VAA-CG", "SATA", 0xA003, 0, 1, kNoKey},
    {21, 7, "KX5515G-VAA-CG", "SATA", 0xA003, 0, 2, kNoKey},
    {22, 7, "KX5515RG-VAA-CG", "SATA", 0xA003, 0, 3, kNoKey},
    {23, 8, "KX5515-VB-CG", "SATA", 0xA003, 1, 0, kNoKey},
    {24, 8, "KX5515R-VB-CG", "SATA", 0xA003, 1, 1, kNoKey},
    {25, 8, "KX5515G-VB-CG", "SATA", 0xA003, 1, 2, kNoKey},
    {26, 8, "KX5515RG-VB-CG", "SATA", 0xA003, 1, 3, kNoKey},
    {27, 8, "KX5515S-VB-CG", "SATA", 0xA003, 1, 4, kNoKey},
    {28, 8, "KX5515SR-VB-CG", "SATA", 0xA003, 1, 5, kNoKey},
    {29, 8, "KX5515GS-VB-CG", "SATA", 0xA003, 1, 6, kNoKey},
    {30, 8, "KX5515GSR-VB-CG", "SATA", 0xA003, 1, 7, kNoKey},
};

// The chip id whose package strap is read.
constexpr int32_t kChipIdWithPackage = 0xA001;

// Package strap field of the package strap register: bits 27-29 on the
// register block at 0xB3500000, bits 28-29 on the one at 0xB3700000.
constexpr int kPackageShiftOldBase = 27;
constexpr uint32_t kPackageMaskOldBase = 0x7;
constexpr int kPackageShiftNewBase = 28;
constexpr uint32_t kPackageMaskNewBase = 0x3;

// Chip code a firmware image carries for each series (index = series).
constexpr uint8_t kSeriesChipCode[9] = {0, 2, 2, 3, 3, 11, 12, 21, 22};
constexpr uint8_t kSeriesCount = 8;

// The row of a model id, or null.
constexpr const ChipModelRow* findChipModel(int modelId) {
  for (const ChipModelRow& row : kChipModels)
    if (row.modelId == modelId) return &row;
  return nullptr;
}

}  // namespace protocol
