// One record of the configuration page, as built from a .cfg (Read_Book:
// bytes = tag byte + payload, exactly as it stands in the page) or as
// decoded from a device (Decoded_Book: bytes = payload only, for a USB
// string only its UTF-16 characters).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pg_key_def.h"

struct PGParam {
  std::vector<uint8_t> bytes;
  int32_t tag = 0;
  std::string key;
  uint32_t size = 0;
  PGType type = PG_NUMBER;
  std::string text;     // display form
  uint64_t number = 0;  // PG_NUMBER only

  PGParam() = default;
  // An empty record of the key `def` showing `text`.
  explicit PGParam(const PGKeyDef& def, std::string text = {})
      : tag(def.tag), key(def.key), size(def.size), type(def.type), text(std::move(text)) {}
};
