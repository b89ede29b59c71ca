// Whether the values a .cfg gives the keys of the parameter book can go on
// the configuration page as written. The reader takes any text and makes a
// value of it ("0x1234" in quotes, a word, nine hex digits for a 2-byte
// number); the page then carries something the file does not say. This
// check finds such a value before anything reaches a device:
// - numbers: decimal (a sign allowed), 0x hexadecimal, or a yes/no word,
//   that fit the key's size (a negative number down to the field's
//   two's complement), optionally followed by a ";" comment;
// - USB and SCSI strings: text in double quotes; a serial number must fit
//   the device's field whole (without its counter markers);
// - byte lists: two-digit hexadecimal bytes, at most the key's size; a PHY
//   list holds exactly the entries its count byte announces.
// Keys outside the book are not looked at.
#pragma once

#include <string>

#include "bridge/general_parser.h"
#include "bridge/pg_key_def.h"

// The first problem as one line, "PATH:LINE: KEY: what is wrong" (for a
// missing key "PATH: KEY: ..."), or empty when every value is usable.
// `table` has the sizes the firmware version gives the long strings.
// `serialRequired`: SERIAL must be there (its counter is to be advanced).
std::string pgValueProblem(const GeneralParser& parser, const PGKeyTable& table, const std::string& path,
                           bool serialRequired);
