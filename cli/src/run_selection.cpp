#include "run_selection.h"

#include <QString>

#include "device_names.h"
#include "platform/host.h"
#include "qtbridge/enum_usb_common.h"

namespace cli {
namespace {

// The USB storage function that the present disk or CD-ROM `path` hangs
// from; empty when no present interface has that path.
std::string storageFunctionOf(const std::string& path) {
  platform::Host& host = platform::host();
  for (const platform::StorageInterface& iface : host.storage().present()) {
    if (!samePath(iface.path, path) && !samePath(devicePathOf(iface.deviceType, iface.deviceNumber), path)) continue;
    std::string parent;
    if (host.usbTree().parent(iface.nodeId, &parent)) return parent;
  }
  return {};
}

// The listed bridge that `path` names: by the path the search gave it, or
// by the USB storage function its disk or CD-ROM hangs from.
Dlist::DEVICE_INF* bridgeNamed(Dlist::list& found, const std::string& path) {
  for (Dlist::DEVICE_INF& dev : found)
    if (samePath(dev.userDataString(Dlist::KEY_DEVICE_PATH), path)) return &dev;
  const std::string function = storageFunctionOf(path);
  if (function.empty()) return nullptr;
  for (Dlist::DEVICE_INF& dev : found)
    if (dev.userDataString(Dlist::KEY_PARENT_INSTANCE_ID) == function) return &dev;
  return nullptr;
}

}  // namespace

RunSelection selectRunDevices(Dlist::list& found, const std::vector<std::string>& wanted,
                              Dlist::DLIST_SEL* selection, std::string* error) {
  selection->clear();
  if (wanted.empty()) {
    for (Dlist::DEVICE_INF& dev : found) selection->push_back(&dev);
    return RunSelection::Ok;
  }
  std::vector<std::string> names;  // the name each selected bridge was given by
  for (const std::string& name : wanted) {
    std::string path;
    if (!resolveDeviceName(name, &path, error)) return RunSelection::NotABridge;
    Dlist::DEVICE_INF* dev = bridgeNamed(found, path);
    if (!dev) {
      *error = name + (path == name ? "" : " (" + path + ")") + ": no bridge of the family at this path";
      return RunSelection::NotABridge;
    }
    for (size_t i = 0; i < selection->size(); ++i) {
      if ((*selection)[i] != dev) continue;
      *error = samePath(names[i], name)
                   ? "--device " + name + " is given twice"
                   : "--device " + names[i] + " and --device " + name + " name the same bridge";
      *error += ": one bridge is run once (two workers on it would drive it at the same time)";
      return RunSelection::NamedTwice;
    }
    selection->push_back(dev);
    names.push_back(name);
  }
  return RunSelection::Ok;
}

}  // namespace cli
