#include "arrival_recogniser.h"

#include "qtbridge/enum_usb_common.h"

// Lanes mostly wait for their device; a station has a few dozen at most
// (a bridge's disk with its volume, and its CD-ROM).
ArrivalRecogniser::ArrivalRecogniser() { pool_.setMaxThreadCount(128); }

ArrivalRecogniser::~ArrivalRecogniser() { pool_.waitForDone(); }

void ArrivalRecogniser::recognise(Dlist::DEVICE_INF dev, bool arrival) {
  const std::string interfacePath = dev.userDataString(Dlist::KEY_INTERFACE_PATH);
  uint32_t type = 0, number = 0;
  // A removal keeps an empty path: its interface is gone, and if a bridge
  // has come back under it meanwhile (a restart), what the lookup finds is
  // the new arrival, not what was removed. The lookup asks the host only,
  // never the device, so it does not wait for a busy bridge.
  const std::string path = arrival && queryDeviceNumber(interfacePath, &type, &number)
                               ? devicePathOf(type, number)
                               : std::string();
  dev.setUserData(Dlist::KEY_DEVICE_PATH, path);
  std::string key = path;
  std::lock_guard<std::mutex> lock(mutex_);
  if (arrival) {
    laneOfInterface_[interfacePath] = path;
  } else if (const auto it = laneOfInterface_.find(interfacePath); it != laneOfInterface_.end()) {
    key = it->second;
    laneOfInterface_.erase(it);
  }
  const bool idle = lanes_.count(key) == 0;
  lanes_[key].waiting.emplace_back(dev, arrival);
  if (idle) pool_.start([this, key] { drain(key); });
}

void ArrivalRecogniser::drain(const std::string& key) {
  for (;;) {
    Dlist::DEVICE_INF dev;
    bool arrival = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Lane& lane = lanes_[key];
      if (lane.waiting.empty()) {
        lanes_.erase(key);
        return;
      }
      std::tie(dev, arrival) = lane.waiting.front();
      lane.waiting.pop_front();
    }
    const std::string path = dev.userDataString(Dlist::KEY_DEVICE_PATH);
    if (!path.empty() && isTarget_common(dev)) {
      uint32_t type = 0;
      dev.setUserData(Dlist::KEY_DEVICE_NUMBER, parseDeviceNumber(path, &type));
      fillDeviceIds(dev);
    }
    emit recognised(dev, arrival);
  }
}
