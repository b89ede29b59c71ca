// What the file lists need to know of the first selected device: its chip
// model and how much flash it carries.
#pragma once

#include <cstdint>

#include "bridge/ic_series.h"
#include "qtbridge/disklist.h"

struct SelectedChip {
  ICSeries series;                    // empty without a device
  uint32_t flashSize = 0xFFFFFFFF;    // bytes; unlimited without a device or an identification
};

// Reads the first device's chip model, and its flash identification through
// the record's open lock (waits while a worker holds the device).
SelectedChip selectedChipOf(const Dlist::DLIST_SEL& devices);
