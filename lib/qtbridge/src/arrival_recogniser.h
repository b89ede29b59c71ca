// Works out which device an announced interface belongs to: its device
// path, and for a bridge of the family its identity and ids. The
// announcements of one device are taken one after another, in the order
// they came; different devices are recognised side by side, so a bridge
// that is busy (a worker programming its flash) delays only its own
// announcements, never another bridge's return.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "qtbridge/disklist.h"

class ArrivalRecogniser : public QObject {
  Q_OBJECT

 public:
  ArrivalRecogniser();
  ~ArrivalRecogniser() override;

 public slots:
  void recognise(Dlist::DEVICE_INF dev, bool arrival);

 signals:
  void recognised(Dlist::DEVICE_INF dev, bool arrival);

 private:
  // The announcements of one device path waiting to be recognised.
  struct Lane {
    std::deque<std::pair<Dlist::DEVICE_INF, bool>> waiting;
  };
  void drain(const std::string& key);

  std::mutex mutex_;
  std::map<std::string, Lane> lanes_;  // a lane exists while its drain runs
  // Interface path -> the device path of its last arrival: its removal
  // goes in the same lane, after that arrival.
  std::map<std::string, std::string> laneOfInterface_;
  QThreadPool pool_;
};
