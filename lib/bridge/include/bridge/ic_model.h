// A chip's identity as read from its identification registers (IcNode) and
// the chip models it is matched against (IcModel, ic_model_table).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum IcNodeKey : int {
  NODE_CHIP_ID = 1,   // upper 16 bits of the hardware identification register
  NODE_CHIP_REV = 2,  // lower 16 bits of the same register
  NODE_BOND_ID = 3,   // bits 16-23 of the internal identification register
  NODE_PACKAGE = 4,   // package strap (chip id 0xA001 only)
};

using IcNode = std::map<int, int32_t>;

struct IcModel {
  uint8_t series = 0;     // 1-8; 0 = unknown
  uint16_t model_id = 0;  // 0 = unknown
  std::string model_name;
  std::string interface_name;
  IcNode node;  // keys 1 and 2 always, 3 and 4 where the model lists them
};

// Every known model, in matching order.
const std::vector<IcModel>& ic_model_table();

// The first model whose keys the device's node satisfies, or null. Keys 1
// and 2 must be equal; a row with r keys needs at least r keys in the
// device's node, and keys 3 (r >= 3) and 4 (r = 4) must be equal too. A
// node with four keys thus also matches a row that lists three.
const IcModel* match_ic_model(const IcNode& device);

// The byte a firmware image for a chip of `series` carries at signature
// offset 8; 0 for an unknown series.
uint8_t series_chip_code(uint8_t series);
