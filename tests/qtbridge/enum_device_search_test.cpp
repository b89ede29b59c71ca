// Searches requested through the hot-plug object: overlapping requests each
// get one send_search_prepare and one diskList_isReady with a complete
// list, and the model only changes on its own thread.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QThread>

#include "discovery_fixture.h"
#include "qtbridge/create_devlist.h"
#include "qtbridge/enum_device.h"

namespace {

class EnumDeviceSearch : public DiscoveryTest {};

size_t directSearchSize() {
  CREATE_DEVLIST worker;
  Dlist::list found;
  (void)worker.EnumDevice(&found);
  return found.size();
}

TEST_F(EnumDeviceSearch, OverlappingRequestsEachEndWithOneCompleteList) {
  qtApp();
  install({});
  const size_t expected = directSearchSize();
  QStandardItemModel model;
  ENUM_DEVICE hotplug(nullptr, false, &model);
  std::vector<std::string> events;
  bool otherThread = false;
  QObject::connect(&model, &QStandardItemModel::rowsInserted, [&] {
    otherThread = otherThread || QThread::currentThread() != model.thread();
  });
  // As the operator interface does: a new search empties the table.
  QObject::connect(&hotplug, &ENUM_DEVICE::send_search_prepare, [&] {
    events.push_back("prepare");
    model.removeRows(0, model.rowCount());
  });
  QObject::connect(&hotplug, &ENUM_DEVICE::diskList_isReady, [&](Dlist::list* list) {
    bool complete = list == &hotplug.deviceList() && list->size() == expected;
    for (const Dlist::DEVICE_INF& dev : *list) {
      QModelIndex index;
      complete = complete && dev.userData(Dlist::KEY_TREE_INDEX, index) && index.isValid() &&
                 model.itemFromIndex(index)->text().toStdString() == dev.userDataString(Dlist::KEY_DEVICE_NAME);
    }
    events.push_back(complete ? "ready" : "ready, incomplete");
  });

  hotplug.on_searchDevice_triggered();
  hotplug.on_searchDevice_triggered();
  hotplug.on_searchDevice_triggered();
  ASSERT_TRUE(processEventsUntil([&] { return events.size() >= 6 && !hotplug.searching(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"prepare", "ready", "prepare", "prepare", "ready", "ready"}));
  EXPECT_FALSE(otherThread);
  EXPECT_EQ(size_t(model.rowCount()), expected);
}

}  // namespace
