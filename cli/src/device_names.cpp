/*
 * Resolves a --device name to the path of one storage interface. A name starting with two
 * backslashes passes straight through; a USB port path or a socket label becomes a port, and a
 * name starting with a slash becomes a list of spellings. Either is matched against the interfaces
 * present, and the matches must belong to one device before a path is chosen.
 */
#include "device_names.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/host.h"
#include "qtbridge/socket_names.h"
#include "station/socket_labels.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

const char kForms[] =
    " (give a device path such as \\\\.\\PHYSICALDRIVE1, /dev/sgN, /dev/sdX, /dev/disk/by-path/..., "
    "a USB port path such as 1-3.2 or a socket label)";

bool hasName(const platform::StorageInterface& iface, const std::string& name) {
  if (iface.genericNode == name || iface.blockNode == name) return true;
  return std::count(iface.byPathLinks.begin(), iface.byPathLinks.end(), name) > 0;
}

// `name` as written, without "." and ".." steps, and, when it is a link,
// what it finally leads to. Links are only read to compare names: nothing
// they lead to is opened.
std::vector<std::string> spellingsOf(const std::string& name) {
  // The written form always comes first: "/dev/./sg2" becomes "/dev/sg2". A link whose target
  // cannot be resolved adds nothing, and no error is raised.
  std::vector<std::string> spellings{fs::path(name).lexically_normal().string()};
  std::error_code ec;
  if (fs::is_symlink(name, ec)) {
    const fs::path target = fs::canonical(name, ec);
    if (!ec) spellings.push_back(target.string());
  }
  return spellings;
}

// A bridge with a disk and a CD-ROM is one device: its disk stands for it.
std::string chosenPath(std::vector<platform::StorageInterface> matched) {
  // The lowest interface class wins. The list must not be empty, which the caller has checked
  // before.
  std::sort(matched.begin(), matched.end(), [](const platform::StorageInterface& a, const platform::StorageInterface& b) {
    return a.interfaceClass < b.interfaceClass;
  });
  return matched.front().path;
}

// Several interfaces count as one device only when all share the same non-empty USB port: "1-3"
// twice is one, "1-3" and "1-4" are two, and two without a port are two. A single match passes
// even without a port.
bool oneDevice(const std::vector<platform::StorageInterface>& matched) {
  for (const platform::StorageInterface& iface : matched)
    if (iface.usbPort.empty() || iface.usbPort != matched.front().usbPort) return matched.size() == 1;
  return true;
}

}  // namespace

bool samePath(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool resolveDeviceName(const std::string& name, std::string* path, std::string* error) {
  // Returned as written, without a look at which devices are present.
  if (name.rfind("\\\\", 0) == 0) {
    *path = name;
    return true;
  }
  std::string port;
  // The port form is tested first, so a label that looks like a port path is taken as the port.
  if (station::validPortPath(name)) {
    port = name;
  } else if (name.rfind('/', 0) != 0) {
    port = Dlist::portLabelled(name);
    if (port.empty()) {
      *error = "--device " + name + ": no socket is labelled so and no device has this name" + kForms;
      return false;
    }
  }
  std::vector<platform::StorageInterface> matched;
  const std::vector<std::string> spellings = port.empty() ? spellingsOf(name) : std::vector<std::string>{};
  for (const platform::StorageInterface& iface : platform::host().storage().present()) {
    const bool named = port.empty() ? std::any_of(spellings.begin(), spellings.end(),
                                                  [&](const std::string& s) { return hasName(iface, s); })
                                    : iface.usbPort == port;
    if (named) matched.push_back(iface);
  }
  // The socket and its port are added to the message only when a label was translated; for a port
  // path they would repeat the name.
  if (matched.empty()) {
    *error = "--device " + name + ": no device present has this name" +
             (port.empty() || port == name ? std::string() : " (socket " + name + " is USB port " + port + ")") +
             kForms;
    return false;
  }
  if (!oneDevice(matched)) {
    std::string paths;
    for (const platform::StorageInterface& iface : matched) paths += (paths.empty() ? "" : ", ") + iface.path;
    *error = "--device " + name + ": names more than one device (" + paths + "); name one of them";
    return false;
  }
  *path = chosenPath(matched);
  return true;
}

}  // namespace cli
