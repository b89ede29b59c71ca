// The hot-plug side of the device search: starts and stops announcements
// and receives them as device records. Subclasses decide what an
// announcement does.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "qtbridge/disklist.h"

class qDevNotifyObject;

class UsbDetect_Backstage : public QObject {
  Q_OBJECT

 public:
  explicit UsbDetect_Backstage(QObject* parent = nullptr);
  ~UsbDetect_Backstage() override;

  qDevNotifyObject& notifyObject() { return *notify_; }

 signals:
  void send_start_notify(uint32_t type);
  void send_stop_notify(uint32_t type);

 public slots:
  virtual void start_device_notify(uint32_t type);
  virtual void stop_device_notify(uint32_t type);
  virtual void receive_Device_Arrival(Dlist::DEVICE_INF dev);
  virtual void receive_Device_Removal(Dlist::DEVICE_INF dev);

 private:
  std::unique_ptr<qDevNotifyObject> notify_;
};
