#include "qtbridge/enum_device.h"

#include "bridge/log.h"
#include "qtbridge/create_devlist.h"

ENUM_DEVICE::ENUM_DEVICE(QObject* parent, bool treeMode, QStandardItemModel* model)
    : UsbDetect_Backstage(parent), model_(model) {
  Dlist::registerMetaTypes();
  worker_ = new CREATE_DEVLIST(treeMode);
  worker_->moveToThread(&search_thread);
  connect(&search_thread, &QThread::finished, worker_, &QObject::deleteLater);
  search_thread.start();
  connect(worker_, &CREATE_DEVLIST::Send_Enum_finished, this, &ENUM_DEVICE::receive_Disklist_ready);
  connect(this, &ENUM_DEVICE::Start_EnumDevice, worker_, &CREATE_DEVLIST::EnumDevice, Qt::QueuedConnection);
  emit send_start_notify(type_mask);
}

ENUM_DEVICE::~ENUM_DEVICE() {
  BL_LOG(LOG_TRACE, "%s", "");
  for (uint32_t bit = 1; bit != 0 && bit <= type_mask; bit <<= 1)
    if (type_mask & bit) emit send_stop_notify(bit);
  type_mask = 0;
  search_thread.quit();
  search_thread.wait();
}

void ENUM_DEVICE::on_autoSearch_setEnabled(bool enable) { auto_search = enable; }

void ENUM_DEVICE::on_searchDevice_triggered() {
  if (busy_) {
    ++waiting_;
    return;
  }
  startSearch(1);
}

void ENUM_DEVICE::startSearch(int requests) {
  busy_ = true;
  serving_ = requests;
  for (int i = 0; i < requests; ++i) emit send_search_prepare();
  list_.clear();
  worker_->setModel(model_);
  emit Start_EnumDevice(&list_);
}

void ENUM_DEVICE::receive_Disklist_ready() {
  // The items are made here, on the model's thread.
  worker_->createItems(&list_);
  const int served = serving_;
  serving_ = 0;
  // Still busy while the list is handed out: a request made from a slot of
  // diskList_isReady waits instead of clearing the list under the others.
  for (int i = 0; i < served; ++i) emit diskList_isReady(&list_);
  busy_ = false;
  std::vector<Held> held;
  held.swap(held_);
  for (Held& entry : held) {
    if (busy_) {
      held_.push_back(entry);  // an auto search started: the rest wait for it
      continue;
    }
    if (entry.arrival)
      handleArrival(entry.dev);
    else
      handleRemoval(entry.dev);
  }
  if (!busy_ && waiting_ > 0) {
    const int requests = waiting_;
    waiting_ = 0;
    startSearch(requests);
  }
}

void ENUM_DEVICE::start_device_notify(uint32_t type) {
  type_mask |= type;
  emit send_start_notify(type);
}

void ENUM_DEVICE::stop_device_notify(uint32_t type) {
  type_mask &= ~type;
  emit send_stop_notify(type);
}

void ENUM_DEVICE::receive_Device_Arrival(Dlist::DEVICE_INF dev) {
  if (busy_) {
    held_.push_back({dev, true});
    return;
  }
  handleArrival(dev);
}

void ENUM_DEVICE::receive_Device_Removal(Dlist::DEVICE_INF dev) {
  if (busy_) {
    held_.push_back({dev, false});
    return;
  }
  handleRemoval(dev);
}

void ENUM_DEVICE::handleArrival(Dlist::DEVICE_INF dev) {
  // A record that was not recognised has no UUID: it reads as none. The
  // entry is found by the same rule the update workers wait by, so two
  // bridges that share an IC id never take each other's place.
  const uint32_t uuid = dev.userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid);
  const uint32_t track = dev.userDataNumber(Dlist::KEY_TRACK_ID);
  Dlist::DEVICE_INF* found = nullptr;
  for (Dlist::DEVICE_INF& entry : list_) {
    if (entry.isSameDevice(dev)) {
      found = &entry;
      break;
    }
  }
  // Before the announcement, so that whoever waits for the device finds the
  // new path in its record when it wakes.
  if (found) found->mergeUserData(dev);
  BL_LOG(LOG_DEBUG, "%s, IC_uuid = 0x%08x, trackID = 0x%08x", dev.userDataString(Dlist::KEY_DEVICE_PATH).c_str(),
         uuid, track);
  emit send_Device_Arrival(dev);
  if (auto_search) on_searchDevice_triggered();
}

void ENUM_DEVICE::handleRemoval(Dlist::DEVICE_INF dev) {
  const std::string path = dev.userDataString(Dlist::KEY_INTERFACE_PATH);
  if (!path.empty()) {
    for (const Dlist::DEVICE_INF& entry : list_) {
      if (entry.userDataString(Dlist::KEY_INTERFACE_PATH) == path) {
        // The removal carries the listed device's facts, not its handle:
        // that belongs to whichever thread has the record open.
        dev.mergeUserData(entry);
        break;
      }
    }
  }
  BL_LOG(LOG_DEBUG, "%s, IC_uuid = 0x%08x, trackID = 0x%08x", dev.userDataString(Dlist::KEY_DEVICE_PATH).c_str(),
         dev.userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid), dev.userDataNumber(Dlist::KEY_TRACK_ID));
  emit send_Device_Removal(dev);
  if (auto_search) on_searchDevice_triggered();
}
