// The USB tree of the simulated bench: its controllers, hubs and ports,
// and the device nodes below them. A bridge that is away (restarting or
// unplugged) leaves its port empty and its nodes gone until it is back.
#pragma once

#include <map>

#include "bench_slot.h"
#include "platform/usb_tree.h"
#include "usb_topology.h"

namespace platform {

class SimUsbTree : public UsbTree {
 public:
  SimUsbTree(const Topology& topology, Bench& bench);

  std::vector<UsbHostController> hostControllers() override;
  int32_t openHub(const std::string& hubName, UsbHubInfo* out) override;
  int32_t portConnection(const std::string& hubName, uint32_t port, UsbPortInfo* out) override;
  bool nodeProperties(const std::string& nodeId, DeviceNode* out) override;
  std::vector<std::string> children(const std::string& nodeId) override;
  bool parent(const std::string& nodeId, std::string* parentId) override;

 private:
  // What a node needs to be present: nothing, or its slot on the bench
  // (and for the volume, a volume on the slot's medium).
  enum class Needs { Nothing, Slot, Volume };
  struct Node {
    DeviceNode properties;
    std::string parent;
    std::vector<std::string> children;
    BenchSlot* slot = nullptr;
    Needs needs = Needs::Nothing;
  };

  void addNode(const std::string& id, Node node);
  void addSlotNodes(BenchSlot& slot, const std::string& parent);
  std::string plugNode(const Plug& plug, const std::string& parent);
  bool present(const Node& node) const;
  const Node* find(const std::string& nodeId);
  const TopologyHub* hubNamed(const std::string& hubName) const;

  const Topology topology_;
  Bench& bench_;
  std::map<std::string, Node> nodes_;
  std::vector<std::string> hubNodes_;  // by hub index
  std::vector<std::string> hubNames_;  // what openHub takes, by hub index
  std::vector<std::string> controllerNodes_;
};

}  // namespace platform
