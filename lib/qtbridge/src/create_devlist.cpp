#include "qtbridge/create_devlist.h"

#include <QStandardItemModel>
#include <future>

#include "qtbridge/enum_usb_common.h"
#include "topology_walk.h"
#include "tree_icons.h"

namespace {

struct Candidate {
  int parent;  // pending item of its hub
  uint32_t port;
  std::string nodeId;
  int item;  // its place among the pending items, in walk order
};

// Collects controllers and hubs as pending items and the devices on ports.
class Collector : public TopologyVisitor {
 public:
  std::vector<CREATE_DEVLIST::PendingItem> items;
  std::vector<Candidate> candidates;

  int controller(const QString& text) override { return add(CREATE_DEVLIST::PendingItem::Controller, text, -1); }
  int hub(int parent, const QString& text) override { return add(CREATE_DEVLIST::PendingItem::Hub, text, parent); }
  // A place for the device's item, filled only when it is recognised.
  void device(int parent, uint32_t port, const std::string& nodeId) override {
    candidates.push_back({parent, port, nodeId, add(CREATE_DEVLIST::PendingItem::Bridge, QString(), parent)});
  }

 private:
  int add(CREATE_DEVLIST::PendingItem::Kind kind, const QString& text, int parent) {
    items.push_back({kind, text, parent, -1});
    return int(items.size()) - 1;
  }
};

}  // namespace

CREATE_DEVLIST::CREATE_DEVLIST(bool treeMode, QObject* parent) : QObject(parent), tree_mode(treeMode) {
  Dlist::registerMetaTypes();
  initTreeIcons();
}

void CREATE_DEVLIST::setModel(QStandardItemModel* model) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_ = model;
}

QStandardItemModel* CREATE_DEVLIST::model() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_;
}

int32_t CREATE_DEVLIST::EnumDevice(Dlist::list* pDiskList) {
  Collector walk;
  walkUsbTopology(walk);

  // Each device's disk first, one after another, while no command runs.
  std::vector<std::string> paths(walk.candidates.size());
  for (size_t i = 0; i < walk.candidates.size(); ++i)
    if (!findDiskPath(walk.candidates[i].nodeId, &paths[i])) paths[i].clear();
  // Then the bridges are recognised side by side (each opens only its own
  // disk); the list still takes them in topology order.
  std::vector<std::future<std::pair<bool, Dlist::DEVICE_INF>>> results;
  for (const std::string& path : paths) {
    results.push_back(std::async(std::launch::async, [path] {
      Dlist::DEVICE_INF dev;
      if (path.empty()) return std::make_pair(false, dev);
      dev.setUserData(Dlist::KEY_DEVICE_PATH, path);
      const bool listed = isTarget_common(dev);
      return std::make_pair(listed, dev);
    }));
  }
  std::vector<PendingItem>& items = walk.items;
  for (size_t i = 0; i < results.size(); ++i) {
    auto [listed, dev] = results[i].get();
    if (!listed) continue;
    uint32_t type = 0;
    dev.setUserData(Dlist::KEY_DEVICE_NUMBER, parseDeviceNumber(paths[i], &type));
    fillDeviceIds(dev);
    const size_t n = pDiskList->size();
    const QByteArray product = QByteArray::fromStdString(dev.userDataString(Dlist::KEY_DEVICE_NAME));
    const QString name = tree_mode ? QString::asprintf("[Port%d] : %s #%zu", int(walk.candidates[i].port),
                                                       product.constData(), n)
                                   : QString::asprintf("%s #%zu", product.constData(), n);
    dev.setUserData(Dlist::KEY_DEVICE_NAME, name.left(259).toStdString());
    PendingItem& item = items[walk.candidates[i].item];
    item.text = name.left(259);
    item.record = int(n);
    if (!tree_mode) item.parent = -1;
    pDiskList->push_back(dev);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(items);
  }
  emit Send_Enum_finished();
  return 0;
}

void CREATE_DEVLIST::createItems(Dlist::list* pDiskList) {
  std::vector<PendingItem> items;
  QStandardItemModel* model = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items.swap(pending_);
    model = model_;
  }
  if (!model) return;
  std::vector<QStandardItem*> made(items.size(), nullptr);
  for (size_t i = 0; i < items.size(); ++i) {
    const PendingItem& pending = items[i];
    // Unrecognised devices get no item; without tree mode neither do
    // controllers and hubs.
    if (pending.kind == PendingItem::Bridge ? pending.record < 0 : !tree_mode) continue;
    auto* item = new QStandardItem(pending.text);
    setTreeIcon(item, pending.kind);
    item->setEditable(false);
    QStandardItem* parent = pending.parent >= 0 ? made[pending.parent] : nullptr;
    if (!parent) parent = model->invisibleRootItem();
    parent->appendRow(item);
    made[i] = item;
    if (pending.kind == PendingItem::Bridge && pending.record >= 0 && size_t(pending.record) < pDiskList->size())
      (*pDiskList)[pending.record].setUserData(Dlist::KEY_TREE_INDEX, item->index());
  }
}
