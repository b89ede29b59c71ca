/*
 * Answers questions about the USB device tree from sysfs, with descriptions filled in from udev's
 * database where needed. A caller starts at hostControllers(), passes a root hub name to openHub()
 * for the port count, then asks portConnection() for each port; a hub found there comes back with
 * a name that can be opened in turn. Node ids from these calls lead to nodeProperties(),
 * children() and parent(). Each answer is read anew, so a device can vanish between two calls.
 */
#include "linux_usb_tree.h"

#include <algorithm>
#include <filesystem>

#include "platform/win_error.h"
#include "sysfs_attribute.h"
#include "udev_database.h"

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kHubClass = 0x09;

// Leaves out an empty part, so no stray space appears at either end.
std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

// A description from udev's hardware database, as udev stored it for the device.
std::string databaseDescription(const std::string& udevData, const std::string& nodePath) {
  const UdevProperties properties = udevProperties(udevData, udevIdOf(nodePath));
  const auto vendor = properties.find("ID_VENDOR_FROM_DATABASE");
  const auto model = properties.find("ID_MODEL_FROM_DATABASE");
  // A vendor without a model says too little, so the result is empty and the caller moves on to
  // its next source.
  if (model == properties.end()) return {};
  return joined(vendor == properties.end() ? "" : vendor->second, model->second);
}

// Cuts off "usb": "usb2" gives "2". The name must have passed isRootHubName(), as a name shorter
// than three characters would throw.
std::string rootHubNumber(const std::string& name) { return name.substr(3); }

}  // namespace

LinuxUsbTree::LinuxUsbTree(LinuxPaths paths) : paths_(std::move(paths)), tree_(paths_.sys) {}

std::string LinuxUsbTree::usbDevicePath(const std::string& name) const {
  // Only well-formed names become part of a path, which keeps text such as "../x" from leading out
  // of the device folder.
  if (!isRootHubName(name) && !isUsbPortDeviceName(name)) return {};
  return paths_.sys + "/bus/usb/devices/" + name;
}

std::vector<UsbHostController> LinuxUsbTree::hostControllers() {
  std::vector<std::string> rootHubs;
  std::error_code ec;
  // The error code form does not throw: a missing folder gives no controllers, and an error midway
  // ends the listing with the names found so far.
  for (fs::directory_iterator it(paths_.sys + "/bus/usb/devices", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isRootHubName(name)) rootHubs.push_back(name);
  }
  // Folder order is arbitrary; natural order puts "usb2" before "usb10".
  std::sort(rootHubs.begin(), rootHubs.end(), naturalLess);

  std::vector<UsbHostController> controllers;
  for (const std::string& name : rootHubs) {
    const std::string hubPath = usbDevicePath(name);
    const auto hubNode = tree_.nodeOf(hubPath);
    if (!hubNode) continue;
    // The root hub's parent in the device tree is the controller itself. A hub that disappears
    // meanwhile is skipped.
    const auto controllerNode = tree_.parent(*hubNode);
    if (!controllerNode) continue;
    UsbHostController controller;
    controller.nodeId = *controllerNode;
    // Where it sits in the device tree, e.g. "pci0000:00/0000:00:14.0".
    controller.interfacePath = tree_.pathBelowDevices(*controllerNode);
    controller.description = databaseDescription(paths_.udevData, *controllerNode);
    // Without a database entry, the root hub's own product string stands in.
    if (controller.description.empty())
      controller.description = readAttribute(hubPath + "/product").value_or("");
    controller.rootHubName = name;
    controllers.push_back(std::move(controller));
  }
  return controllers;
}

int32_t LinuxUsbTree::openHub(const std::string& hubName, UsbHubInfo* out) {
  const std::string path = usbDevicePath(hubName);
  if (path.empty() || out == nullptr) return kErrorInvalidParameter;
  const auto node = tree_.nodeOf(path);
  if (!node) return kErrorFileNotFound;
  const auto ports = readDecimal(path + "/maxchild");
  if (!ports) return kErrorGenFailure;
  out->portCount = *ports;
  out->description = readAttribute(path + "/product").value_or("");
  out->nodeId = *node;
  return kErrorSuccess;
}

int32_t LinuxUsbTree::portConnection(const std::string& hubName, uint32_t port, UsbPortInfo* out) {
  UsbHubInfo hub;
  if (const int32_t status = openHub(hubName, &hub)) return status;
  // Ports count from 1, and openHub() has just supplied the upper limit.
  if (port < 1 || port > hub.portCount) return kErrorInvalidParameter;
  // The kernel names a device by its port path: port 1 of "usb2" is "2-1", and port 4 of hub "2-1"
  // is "2-1.4".
  const std::string child = isRootHubName(hubName)
                                ? rootHubNumber(hubName) + "-" + std::to_string(port)
                                : hubName + "." + std::to_string(port);
  *out = UsbPortInfo{};
  const auto node = tree_.nodeOf(usbDevicePath(child));
  // An empty port is a success with `connected` left false, not an error.
  if (!node) return kErrorSuccess;  // nothing plugged in
  const auto deviceClass = readHex(*node + "/bDeviceClass");
  // The device has a node but its class cannot be read, for instance because it was just
  // unplugged; `connected` stays false.
  if (!deviceClass) return kErrorGenFailure;
  out->connected = true;
  out->isHub = *deviceClass == kHubClass;
  out->nodeId = *node;
  if (out->isHub) out->hubName = child;
  return kErrorSuccess;
}

// Tries the device's own strings first: USB product, USB interface, then SCSI vendor and model.
// The udev database comes next, and the folder name is the last resort.
std::string LinuxUsbTree::describe(const std::string& nodePath) const {
  for (const char* attribute : {"product", "interface"}) {
    const auto text = readAttribute(nodePath + "/" + attribute);
    if (text && !text->empty()) return *text;
  }
  const std::string scsi = joined(readAttribute(nodePath + "/vendor").value_or(""),
                                  readAttribute(nodePath + "/model").value_or(""));
  if (!scsi.empty()) return scsi;
  const std::string database = databaseDescription(paths_.udevData, nodePath);
  if (!database.empty()) return database;
  return fs::path(nodePath).filename().string();
}

bool LinuxUsbTree::nodeProperties(const std::string& nodeId, DeviceNode* out) {
  const auto node = tree_.nodeOf(nodeId);
  if (!node || out == nullptr) return false;
  *out = DeviceNode{};
  out->instanceId = *node;
  out->description = describe(*node);
  const auto vendor = readAttribute(*node + "/idVendor");
  const auto product = readAttribute(*node + "/idProduct");
  if (vendor && product) {
    // Built from the hexadecimal ids as sysfs prints them: vendor 1234, product 5678 and release
    // 0100 give "usb:v1234p5678d0100".
    out->hardwareId = "usb:v" + *vendor + "p" + *product;
    if (const auto release = readAttribute(*node + "/bcdDevice")) out->hardwareId += "d" + *release;
  } else {
    // Nodes without USB ids, such as interfaces or PCI devices, use the kernel's modalias, or stay
    // empty.
    out->hardwareId = readAttribute(*node + "/modalias").value_or("");
  }
  out->service = linkName(*node + "/driver");
  out->className = linkName(*node + "/subsystem");
  return true;
}

std::vector<std::string> LinuxUsbTree::children(const std::string& nodeId) { return tree_.children(nodeId); }

bool LinuxUsbTree::parent(const std::string& nodeId, std::string* parentId) {
  const auto up = tree_.parent(nodeId);
  if (!up || parentId == nullptr) return false;
  *parentId = *up;
  return true;
}

}  // namespace platform::linuxbackend
