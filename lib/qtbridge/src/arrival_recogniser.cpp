#include "arrival_recogniser.h"

#include "qtbridge/enum_usb_common.h"

void ArrivalRecogniser::recognise(Dlist::DEVICE_INF dev, bool arrival) {
  uint32_t type = 0, number = 0;
  // A removal keeps an empty path: its interface is gone, and if a bridge
  // has come back under it meanwhile (a restart), what the lookup finds is
  // the new arrival, not what was removed.
  const std::string path =
      arrival && queryDeviceNumber(dev.userDataString(Dlist::KEY_INTERFACE_PATH), &type, &number)
          ? devicePathOf(type, number)
          : std::string();
  dev.setUserData(Dlist::KEY_DEVICE_PATH, path);
  if (!path.empty() && isTarget_common(dev)) {
    dev.setUserData(Dlist::KEY_DEVICE_NUMBER, parseDeviceNumber(path, &type));
    fillDeviceIds(dev);
  }
  emit recognised(dev, arrival);
}
