// One device's outcome of a production run, for reports (the command
// line's table, logs): what passed, where it stopped and why.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

struct DeviceRunResult {
  QString devicePath;
  bool pass = false;
  QString step;       // the step that failed; empty for a PASS
  QString reason;     // the failure text, naming the device and file
  QString file;       // the file or folder the failed step worked with; empty when none
  QString serial;     // as the device's page carries it: written by this run, else read afterwards
  QString fwVersion;  // the firmware version read afterwards
  QString warning;    // what went wrong beside the result (a CSV log not written), naming the file
  uint32_t doneSteps = 0;
  // The listed record that ran. Reports match results to devices by it, not
  // by path: a bridge's path changes as its units come back from a restart,
  // and the kernel hands a freed number to the next bridge that arrives.
  // Compared only, never followed.
  const void* record = nullptr;
};

Q_DECLARE_METATYPE(DeviceRunResult)
