/*
 * Builds one object that owns the Linux services and hands them out by reference, so a caller's
 * reference is good only while the host lives. The formatter and the volume control share one
 * mount ledger: what the first mounts, the second can release.
 */
#include "platform/linux_host.h"

#include "linux_device_io.h"
#include "linux_disk_formatter.h"
#include "linux_notifications.h"
#include "linux_storage.h"
#include "linux_usb_tree.h"
#include "linux_volume_control.h"

namespace platform {
namespace {

class LinuxHost : public Host {
 public:
  LinuxHost()
      : deviceIo_(paths_),
        storage_(paths_),
        usbTree_(paths_),
        notifications_(paths_),
        formatter_(linuxbackend::FormatSystem(), &mounts_),
        volumes_(linuxbackend::FormatSystem(), mounts_) {}
  DeviceIo& deviceIo() override { return deviceIo_; }
  StorageInterfaces& storage() override { return storage_; }
  UsbTree& usbTree() override { return usbTree_; }
  DeviceNotifications& notifications() override { return notifications_; }
  RandomSource& random() override { return random_; }
  DiskFormatter& diskFormat() override { return formatter_; }
  VolumeControl& volumeControl() override { return volumes_; }

 private:
  // Stays first: members are built in declaration order, and several below are constructed from
  // it.
  const linuxbackend::LinuxPaths paths_;
  linuxbackend::LinuxDeviceIo deviceIo_;
  linuxbackend::LinuxStorageInterfaces storage_;
  linuxbackend::LinuxUsbTree usbTree_;
  linuxbackend::LinuxDeviceNotifications notifications_;
  SystemRandomSource random_;
  // Must precede the formatter and the volume control, which refer to it until they are destroyed.
  linuxbackend::MountLedger mounts_;
  linuxbackend::LinuxDiskFormatter formatter_;
  linuxbackend::LinuxVolumeControl volumes_;
};

}  // namespace

std::unique_ptr<Host> createLinuxHost() { return std::make_unique<LinuxHost>(); }

}  // namespace platform
