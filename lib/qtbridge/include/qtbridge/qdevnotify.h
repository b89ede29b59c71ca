// Device-change announcements turned into device records. The OS layer
// queues the changes and makes a descriptor readable; a socket notifier on
// the user-interface thread takes them there. Recognising the device (which
// sends it commands and may wait for its lock) happens on a thread of its
// own, one change after another, so announcements keep their order and the
// user-interface thread never blocks.
#pragma once

#include <QObject>
#include <QThread>
#include <cstdint>
#include <memory>

#include "qtbridge/disklist.h"

class QSocketNotifier;
class ArrivalRecogniser;

// Receives the announcements (once a hidden window; now a plain object
// watching the OS layer's descriptor).
class qDevNotifyPrivateWidget : public QObject {
  Q_OBJECT

 public:
  explicit qDevNotifyPrivateWidget(QObject* parent = nullptr);
  ~qDevNotifyPrivateWidget() override;

  // Starts announcements of the classes in `type` (bits 1 disk, 2 CD-ROM,
  // 4 volume). False (logged) when the system refuses.
  bool register_device_notification(uint32_t type);
  // Stops exactly the classes of `type` that were started.
  void unregister_device_notification(uint32_t type);
  // The classes announced now.
  uint32_t registered() const { return registered_; }

 signals:
  void send_Device_Arrival(Dlist::DEVICE_INF dev);
  void send_Device_Removal(Dlist::DEVICE_INF dev);
  // To the recognition thread.
  void recognise(Dlist::DEVICE_INF dev, bool arrival);

 private slots:
  // The descriptor is readable: takes the queued changes.
  void takeChanges();
  void recognised(Dlist::DEVICE_INF dev, bool arrival);

 private:
  void watchDescriptor();

  uint32_t registered_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  QThread recogniserThread_;
  ArrivalRecogniser* recogniser_ = nullptr;
};

class qDevNotifyObject : public QObject {
  Q_OBJECT

 public:
  explicit qDevNotifyObject(QObject* parent = nullptr);
  qDevNotifyPrivateWidget& widget() { return widget_; }

 signals:
  void send_Device_Arrival(Dlist::DEVICE_INF dev);
  void send_Device_Removal(Dlist::DEVICE_INF dev);

 public slots:
  void receive_start_notify(uint32_t type);
  void receive_stop_notify(uint32_t type);
  void receive_Device_Arrival(Dlist::DEVICE_INF dev);
  void receive_Device_Removal(Dlist::DEVICE_INF dev);

 private:
  qDevNotifyPrivateWidget widget_;
};
