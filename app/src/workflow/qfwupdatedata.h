// The run data: the operator's choices for one production run (tool
// settings and the configuration file's identity values) and the per-device
// results a worker writes into its own copy. Travels by value through
// queued signals as "QFwUpdateData".
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <array>
#include <cstdint>

#include "bridge/pg_p.h"

// Bits of ToolSettingsData::UpdateSettings.
constexpr uint32_t kRunParallel = 1u << 0;
constexpr uint32_t kRunGolden = 1u << 1;
// Write every piece of a firmware or CD-ROM image even where the flash
// already holds it (by default such pieces are only read and compared).
constexpr uint32_t kRunRewriteAll = 1u << 16;
constexpr int kStepShift = 8;  // step bits 8..13 shifted down are the step bits below

// Step bits of done_steps and of the step selection (UpdateSettings >> 8).
constexpr uint32_t kStepFw = 0x01;
constexpr uint32_t kStepPg = 0x02;
constexpr uint32_t kStepIso = 0x04;
constexpr uint32_t kStepFormat = 0x08;
constexpr uint32_t kStepMbr = 0x10;
constexpr uint32_t kStepPreload = 0x20;
constexpr uint32_t kStepAll = 0x3F;

// Bits of ToolSettingsData::PGSettings.
constexpr uint32_t kPgSaved = 1u << 0;
constexpr uint32_t kPgIncrementSerial = 1u << 8;
constexpr uint32_t kPgBarcode = 1u << 9;
constexpr uint32_t kPgEfuseUuid = 1u << 16;
constexpr uint32_t kPgForceUsb2 = 1u << 17;

// Bit of ToolSettingsData::CSV.
constexpr uint32_t kCsvGenerate = 1u << 0;

struct ToolSettingsData {
  uint32_t UpdateSettings = 0;
  uint32_t PGSettings = 0;
  uint32_t ViewSettings = 0;
  uint32_t CSV = 0;
  QString DevSel;  // always empty
  QString CfgSel;
  QString FwFlashBinSel;
  QString FwGoldenBinSel;
  QString IsoSel;
  QString ImgSel;
  QString PreloadSel;
  QString DiskPartition;  // "GPT" or "MBR"
  QString DiskFormat;     // "NTFS", "exFAT" (and "FAT32")
  QString DiskVolLabel;

  // The selected steps as step bits (kStepFw ...).
  uint32_t steps() const { return (UpdateSettings >> kStepShift) & kStepAll; }
  void setSteps(uint32_t stepBits);
  bool parallel() const { return UpdateSettings & kRunParallel; }
  bool golden() const { return UpdateSettings & kRunGolden; }
  bool rewriteAll() const { return UpdateSettings & kRunRewriteAll; }
};

struct ConfPanelValues {
  QString manufacturer;
  QString product;
  QString pid;
  QString vid;
  QString scsi_vendor;
  QString scsi_product;
  QString bcd_device;
  QString disk_ips;
  QString serial;
  bool has_cdrom_cfg = false;
  std::array<uint8_t, 15> cdrom_cfg{};
  PG_p pg;

  // The CD-ROM image's flash address: bytes 1..4 of cdrom_cfg, little-endian.
  uint32_t cdromFlashAddress() const;
};

struct CsvColumn {
  bool enabled = false;
  int32_t number = 0;
  QString header;
  QString value;
};

struct QFwUpdateData {
  ToolSettingsData settings;
  ConfPanelValues panel;
  bool spare = true;
  bool golden_ready = false;
  uint32_t done_steps = 0;
  // The page step's serial counter lives in the records database (shared
  // by a line's stations); the .cfg still shows the last number.
  bool serial_from_records = false;
  QList<CsvColumn> csv_columns;
  CsvColumn spare_column;
};

Q_DECLARE_METATYPE(QFwUpdateData)

// Registers "QFwUpdateData" once (any thread).
void registerFwUpdateDataType();
