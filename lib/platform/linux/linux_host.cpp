#include "platform/linux_host.h"

#include "linux_device_io.h"
#include "linux_disk_formatter.h"
#include "linux_storage.h"
#include "../src/no_discovery.h"

namespace platform {
namespace {

class LinuxHost : public Host {
 public:
  LinuxHost() : deviceIo_(linuxbackend::LinuxPaths{}), storage_(linuxbackend::LinuxPaths{}) {}
  DeviceIo& deviceIo() override { return deviceIo_; }
  StorageInterfaces& storage() override { return storage_; }
  UsbTree& usbTree() override { return usbTree_; }
  DeviceNotifications& notifications() override { return notifications_; }
  DiskFormatter& diskFormat() override { return formatter_; }

 private:
  linuxbackend::LinuxDeviceIo deviceIo_;
  linuxbackend::LinuxStorageInterfaces storage_;
  EmptyUsbTree usbTree_;
  NoDeviceNotifications notifications_;
  linuxbackend::LinuxDiskFormatter formatter_;
};

}  // namespace

std::unique_ptr<Host> createLinuxHost() { return std::make_unique<LinuxHost>(); }

}  // namespace platform
