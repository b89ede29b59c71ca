// How a device table row names its bridge to people: the socket first in
// the row's name ("[3] KX KX5530B Bridge #4", the USB port path where the
// station has no label for it), and the socket, USB port path and Linux
// names (/dev/sg2, /dev/sdc, by-path links) in its tool tip and details.
#pragma once

#include <QString>

#include "qtbridge/disklist.h"

class QStandardItem;

// Item data roles of the row's first item (beside the result roles).
constexpr int kRowSocketRole = Qt::UserRole + 210;      // "3 (USB port 1-3.2)", or the port path alone
constexpr int kRowLinuxNamesRole = Qt::UserRole + 211;  // "/dev/sg2 /dev/sdc /dev/disk/by-path/..."

// "[<socket>] " for a bridge whose socket is known, else empty.
QString rowSocketPrefix(const Dlist::DEVICE_INF& device);

// Names the row of `first` after `device`: its text gets the socket first
// and the row keeps the socket and Linux names for its tool tip and details.
void showRowNames(QStandardItem* first, const Dlist::DEVICE_INF& device);

// The lines the row's tool tip shows about its bridge; empty when none is known.
QString rowNamesToolTip(const QStandardItem* first);
