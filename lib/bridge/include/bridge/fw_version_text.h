// The texts the operator sees for a firmware version record.
#pragma once

#include <string>

#include "bridge/fw_version_record.h"

// "M.m.p".
std::string fwVersionText(const FwVersionRecord& record);
// "YYYY.MM.DD" from the decimal build date: fewer than 8 digits are padded
// with leading zeros (210711 -> "0021.07.11"), more keep the last 8.
std::string fwBuildDateText(uint32_t buildDate);
