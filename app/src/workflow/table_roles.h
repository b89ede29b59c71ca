// The item data roles through which a worker's progress reaches a device
// table row (the window's, or the one the command-line run keeps).
#pragma once

#include <Qt>

// Progress cell: units done and units in all.
constexpr int kRoleProgressValue = Qt::UserRole;
constexpr int kRoleProgressMax = Qt::UserRole + 1;
// Progress cell: while the worker waits for its restarted bridge to come
// back, the whole seconds left of that wait; no value otherwise.
constexpr int kRoleBridgeWaitSeconds = Qt::UserRole + 2;
