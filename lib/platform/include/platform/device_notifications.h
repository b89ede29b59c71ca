// Device-change notifications for the disk, CD-ROM and volume interface
// classes. The backend queues the changes and makes a descriptor readable;
// the thread that wants them watches the descriptor (a socket notifier on
// the user-interface thread) and takes the changes there, in the order in
// which they happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage_interfaces.h"

namespace platform {

struct DeviceChange {
  bool arrival = true;  // false: removal
  InterfaceClass interfaceClass = kInterfaceDisk;
  std::string interfacePath;  // lower case, as StorageInterface::path
};

class DeviceNotifications {
 public:
  virtual ~DeviceNotifications() = default;
  // Starts announcing changes of the classes whose bits are in `mask`
  // (InterfaceClass bits). 0 or an error code.
  [[nodiscard]] virtual int32_t start(uint32_t mask) = 0;
  // Stops announcing exactly the classes in `mask`. 0 or an error code.
  [[nodiscard]] virtual int32_t stop(uint32_t mask) = 0;
  // The classes announced now.
  virtual uint32_t mask() const = 0;
  // Readable while changes are queued; -1 when the backend has none.
  virtual int readyDescriptor() const = 0;
  // Takes every queued change, oldest first, and clears the readiness.
  virtual std::vector<DeviceChange> take() = 0;
};

}  // namespace platform
