// How people are shown which bridge is which: the fixture's socket label
// of the USB port a bridge is on (the station's `sockets` setting), else
// the port path itself, and the names a Linux user knows its device by.
#pragma once

#include <map>
#include <string>

#include "qtbridge/disklist.h"

namespace Dlist {

// The station's socket labels by USB port path. Set at start-up, before
// any thread reads them; empty (the default): no labels.
void setSocketLabels(std::map<std::string, std::string> labelsByPort);

// The USB port path labelled `label`; empty when no port is.
std::string portLabelled(const std::string& label);
// The socket label of the bridge's port; empty when the port has none.
std::string socketLabelOf(const DEVICE_INF& dev);
// The socket label, else the USB port path; empty when neither is known.
std::string socketOf(const DEVICE_INF& dev);
// "[<socket>] <name>": the socket first, as the device table and the
// reports name a bridge; `name` alone when the socket is not known.
std::string withSocket(const DEVICE_INF& dev, const std::string& name);
// "/dev/sg2 /dev/sdc" and the by-path links, one text; empty when none.
std::string linuxNamesOf(const DEVICE_INF& dev, bool withByPath);

}  // namespace Dlist
