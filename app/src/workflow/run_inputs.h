// What a run's selected steps need before any device is touched: their
// files are there and sound, and the disk format values are usable. The
// window checks this when the operator starts a run; each worker checks it
// again (the files may change meanwhile) before its device-specific checks.
#pragma once

#include <QString>

#include "qfwupdatedata.h"

// Empty when every selected step has what it needs; else one text
// "<step>: <problem>" naming the file (or the missing choice).
// `goldenNeeded`: the golden image will be written, so it is checked too.
QString runInputProblem(const QFwUpdateData& data, bool goldenNeeded);

// The golden image is written unless the bridge already runs golden
// firmware; the window, which does not know that yet, checks a chosen one.
inline bool goldenImageChosen(const ToolSettingsData& s) { return s.golden() && !s.FwGoldenBinSel.isEmpty(); }
