/*
 * Names the USB socket a device sits in, using one table from port to label that the whole process
 * shares. setSocketLabels replaces the table as a whole, and socketOf falls back to the port where
 * there is no label. Nothing locks the table, so no lookup may run during a replacement.
 */
#include "qtbridge/socket_names.h"

namespace Dlist {
namespace {

std::map<std::string, std::string>& labels() {
  static std::map<std::string, std::string> byPort;
  return byPort;
}

}  // namespace

void setSocketLabels(std::map<std::string, std::string> labelsByPort) { labels() = std::move(labelsByPort); }

std::string portLabelled(const std::string& label) {
  // The map is in string order of the ports, so when two share a label, "1-10" is returned before
  // "1-2".
  for (const auto& [port, text] : labels())
    if (text == label) return port;
  return {};
}

std::string socketLabelOf(const DEVICE_INF& dev) {
  const auto found = labels().find(dev.userDataString(KEY_USB_PORT));
  return found == labels().end() ? std::string() : found->second;
}

std::string socketOf(const DEVICE_INF& dev) {
  const std::string label = socketLabelOf(dev);
  return label.empty() ? dev.userDataString(KEY_USB_PORT) : label;
}

std::string withSocket(const DEVICE_INF& dev, const std::string& name) {
  const std::string socket = socketOf(dev);
  return socket.empty() ? name : "[" + socket + "] " + name;
}

std::string linuxNamesOf(const DEVICE_INF& dev, bool withByPath) {
  std::string text = dev.userDataString(KEY_LINUX_NAMES);
  const std::string byPath = withByPath ? dev.userDataString(KEY_BY_PATH) : std::string();
  if (!byPath.empty()) text += (text.empty() ? "" : " ") + byPath;
  return text;
}

}  // namespace Dlist
