// The full device search for the commands that work on the bridges found:
// one synchronous search on the calling thread.
#pragma once

#include "qtbridge/disklist.h"

class QStandardItemModel;

namespace cli {

// Searches the USB topology for bridges of the family. With a model, the
// items are made in it (controllers and hubs too in tree mode).
Dlist::list searchBridges(bool treeMode = false, QStandardItemModel* model = nullptr);

// "KX5530 (PCIe)", or "unknown" for a record without a known chip model.
std::string modelText(const Dlist::DEVICE_INF& dev);

// The columns every device table ends with: the socket (its label, else
// the USB port path) and the Linux names ("/dev/sg2 /dev/sdc"); "-" when
// not known.
std::string socketColumn(const Dlist::DEVICE_INF& dev);
std::string linuxNamesColumn(const Dlist::DEVICE_INF& dev);

}  // namespace cli
