// Reads the records of a configuration page taken from a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pg_param.h"

// Decodes records from offset 0 until a tag 0, a tag that `table` does not
// hold, or a record whose payload would run past `length` (a USB string
// whose bLength is below 2 counts as one). Records before the stop are kept.
// Never reads outside page[0, length).
std::vector<PGParam> decodePgPage(const PGKeyTable& table, const uint8_t* page, size_t length);

// The serial number a page gives the device: the characters of its SERIAL
// record (the low byte of each UTF-16 unit); empty when it has none.
std::string pgPageSerial(const uint8_t* page, size_t length);
