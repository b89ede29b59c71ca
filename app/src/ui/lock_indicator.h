// What shows that the window's settings are locked: a marker at the end of
// the window title, kept apart from whatever else the title says, and a
// lock sign in the status bar.
#pragma once

#include <QString>

class QLabel;
class QStatusBar;

// `title` with the lock marker when `locked`, without it otherwise; the
// rest of the title is kept as it is.
QString titleWithLockMarker(const QString& title, bool locked);

// The status bar's lock sign ("uiLock_label"), hidden until shown.
QLabel* makeLockIndicator(QStatusBar* bar);
