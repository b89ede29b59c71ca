// Records as a production run leaves them, for the store's tests.
#pragma once

#include <cstdint>
#include <string>

#include "records/records.h"

constexpr int64_t kHour = 3600000;
constexpr int64_t kT0 = 1800000000000;  // a whole hour

// A run of six steps on `station`, with every kind of input file.
records::RunRecord sampleRun(const std::string& station, int64_t startedMs);
// Unit `ic`'s device in `run`, a minute long: PASS with every step, or FAIL
// at the disk format with the steps up to it.
records::DeviceRecord sampleDevice(const records::RunRecord& run, const std::string& ic, bool pass, int64_t endedMs);
