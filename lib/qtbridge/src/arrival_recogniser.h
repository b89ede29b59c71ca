// Works out which device an announced interface belongs to: its device
// path, and for a bridge of the family its identity and ids. Lives on a
// thread of its own and takes the announcements one after another.
#pragma once

#include <QObject>

#include "qtbridge/disklist.h"

class ArrivalRecogniser : public QObject {
  Q_OBJECT

 public slots:
  void recognise(Dlist::DEVICE_INF dev, bool arrival);

 signals:
  void recognised(Dlist::DEVICE_INF dev, bool arrival);
};
