/*
 * Walks the USB tree from each host controller down through its hubs and reports what it finds to
 * a TopologyVisitor. run reports a controller and enters its root hub; walkHub and walkPort then
 * call each other, one level deeper per nested hub. The id a visitor call returns becomes the
 * parent of the level below, so a node is reported before its children.
 */
#include "topology_walk.h"

#include "platform/host.h"

namespace {

// USB allows five hubs between a root hub and a device; more is a loop.
constexpr int kMaxHubDepth = 7;

class Walker {
 public:
  explicit Walker(TopologyVisitor& visitor) : visitor_(visitor), tree_(platform::host().usbTree()) {}

  void run() {
    for (const platform::UsbHostController& controller : tree_.hostControllers()) {
      QString text = QString::fromStdString(controller.description);
      platform::DeviceNode node;
      if (text.isEmpty() && tree_.nodeProperties(controller.nodeId, &node))
        text = QString::fromStdString(node.description);
      if (text.isEmpty()) text = QString::fromStdString(controller.interfacePath);
      const int id = visitor_.controller(text);
      if (!controller.rootHubName.empty()) walkHub(id, controller.rootHubName, QString(), 0);
    }
  }

 private:
  // `prefix` is "[Port%d] : " for a hub on a port, empty for a root hub.
  void walkHub(int parent, const std::string& hubName, const QString& prefix, int depth) {
    // A root hub has depth 0, so depths 0 to 7 are walked; a hub at depth 8 is dropped with all
    // below it.
    if (depth > kMaxHubDepth) return;
    platform::UsbHubInfo info;
    // A hub that cannot be opened is not reported, and its ports are not visited.
    if (tree_.openHub(hubName, &info) != 0) return;
    QString text;
    if (prefix.isEmpty())
      text = info.description.empty() ? QStringLiteral("Root Hub") : QString::fromStdString(info.description);
    else
      text = prefix + QString::fromStdString(info.description.empty() ? hubName : info.description);
    const int id = visitor_.hub(parent, text);
    for (uint32_t port = 1; port <= info.portCount; ++port) walkPort(id, hubName, port, depth);
  }

  void walkPort(int hubId, const std::string& hubName, uint32_t port, int depth) {
    platform::UsbPortInfo info;
    if (tree_.portConnection(hubName, port, &info) != 0 || !info.connected) return;
    if (info.isHub) {
      // A hub on port 3 shows as "[Port3] : " and its description; one without a name is reported
      // neither as hub nor as device.
      if (!info.hubName.empty())
        walkHub(hubId, info.hubName, QStringLiteral("[Port%1] : ").arg(port), depth + 1);
      return;
    }
    platform::DeviceNode node;
    if (info.nodeId.empty() || !tree_.nodeProperties(info.nodeId, &node)) return;
    visitor_.device(hubId, port, info.nodeId);
  }

  TopologyVisitor& visitor_;
  platform::UsbTree& tree_;
};

}  // namespace

void walkUsbTopology(TopologyVisitor& visitor) { Walker(visitor).run(); }
