// What a production run tells the record store: the run (its choices and
// the identity of every input file) and each device's record.
#pragma once

#include "qfwupdatedata.h"
#include "records/records.h"

// `base` (station, operator) completed from the run data: a new id, the
// start time, the selected steps and mode, every selected input file with
// its SHA-256, the preload folder's file count and bytes.
records::RunRecord runRecordOf(const QFwUpdateData& data, records::RunRecord base);

// Milliseconds since the epoch.
int64_t nowMs();

// The step bits as the record names them ("fw,pg,...").
std::string stepNames(uint32_t steps);
