// The OS layer as one object. A program's main (or a test fixture) installs
// exactly one host, the Linux one or the simulated one; everything above the
// OS layer reaches the system only through host().
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/device_io.h"
#include "platform/device_notifications.h"
#include "platform/random_source.h"
#include "platform/disk_format.h"
#include "platform/storage_interfaces.h"
#include "platform/usb_tree.h"
#include "platform/volume_files.h"

namespace platform {

class Host {
 public:
  virtual ~Host() = default;
  virtual DeviceIo& deviceIo() = 0;
  virtual StorageInterfaces& storage() = 0;
  virtual UsbTree& usbTree() = 0;
  virtual DeviceNotifications& notifications() = 0;
  virtual RandomSource& random() = 0;
  virtual DiskFormatter& diskFormat() = 0;
  virtual VolumeControl& volumeControl() = 0;
};

// Installs `host` as the process's host (replacing and destroying any
// previous one) and returns it. Not thread-safe: call before threads start.
Host& installHost(std::unique_ptr<Host> host);
// Removes the installed host (tests).
void uninstallHost();
// The installed host. Calling it with none installed is a programming error.
Host& host();
bool hasHost();

// One pass-through request as it went to the device, for traces.
struct PassThroughEvent {
  const ScsiPassThrough* request;  // CDB, direction, length, status, sense
  PassThroughForm form;
  int32_t result;  // the driver call's result: 0 or an error code
  std::string device;  // the path its handle was opened under (openDevice); empty when unknown
  std::string origin;  // what the sending thread works for (setRequestOrigin); empty: nothing named
};
using PassThroughObserver = std::function<void(const PassThroughEvent&)>;

// Opens and closes a device through the installed host, remembering the
// path of each open handle so that traces can name the device a request
// went to.
[[nodiscard]] int32_t openDevice(const std::string& path, NativeHandle* handle);
[[nodiscard]] int32_t closeDevice(NativeHandle handle);
// Sends one request through the installed host and reports it to the
// observer. These are the single choke point for device I/O.
[[nodiscard]] int32_t sendBuffered(NativeHandle handle, ScsiPassThroughBuffered& request);
[[nodiscard]] int32_t sendDirect(NativeHandle handle, ScsiPassThroughDirect& request);
// Set once at start-up (before threads); an empty function removes it.
void setPassThroughObserver(PassThroughObserver observer);
// Names, for the calling thread's later requests, what it works for (an
// update worker names the device it runs); empty names nothing.
void setRequestOrigin(const std::string& origin);

}  // namespace platform
