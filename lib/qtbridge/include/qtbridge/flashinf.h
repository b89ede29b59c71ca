// What the program knows about one bridge after a query: its configuration
// page decoded into one item per parameter, and the identity and state
// texts the query reads from the bridge and its volume. A value type that
// travels in queued signals.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "bridge/pg_p.h"

class FLASH_INF : public PG_p {
 public:
  std::vector<PGParam> items;      // one per key of the key table, in table order
  std::vector<std::string> lines;  // printable form of the items
  std::string device_name;
  std::string boot_mode;
  std::string interface_name;
  std::string model_name;
  std::string fw_version;
  std::string fw_build_date;
  QString partition_style;
  QString file_system;
  QString volume_label;
  std::string drive_letter;
  std::string uuid;
  std::string link_speed;
  std::string force_usb2;

  // Before a query: the texts the query fills become "n/a" (device_name
  // empty); the volume texts, items and lines stay.
  void reset();

  // Decodes a page read from the device; every key gets an item, "n/a" when
  // the page does not hold it. 0, or -1 (logged) for a null buffer or a
  // negative length.
  [[nodiscard]] int Decode_Buf_FlashInf(const uint8_t* buffer, int32_t length, uint32_t major,
                                        uint32_t minor, uint32_t patch);

  // Rebuilds lines from items ("VID : 0x12ab", "SERIAL : \"SN0001\"").
  void rebuild_lines();
  // rebuild_lines, then a heading and the lines on the standard output.
  void print_items();
  void print_items(std::ostream& out);
};

Q_DECLARE_METATYPE(FLASH_INF)
