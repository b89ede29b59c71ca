// The walk over the machine's USB topology: host controllers in the order
// the system lists them, then depth first every hub and its ports in
// ascending number. Whatever cannot be read is passed over.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace platform {
struct UsbHostController;
}

class TopologyVisitor {
 public:
  virtual ~TopologyVisitor() = default;
  // A controller; returns the id its hubs hang below.
  virtual int controller(const QString& text) = 0;
  // A hub below `parent` (a controller's or a hub's id); returns its id.
  virtual int hub(int parent, const QString& text) = 0;
  // A non-hub device on `port` of the hub `parent`, whose node was found.
  virtual void device(int parent, uint32_t port, const std::string& nodeId) = 0;
};

void walkUsbTopology(TopologyVisitor& visitor);
