/*
 * Ties the backstage object to the qDevNotifyObject it owns: the start and stop signals sent here
 * drive that object's slots, and the arrivals and removals it reports come back to slots here.
 */
#include "qtbridge/usbdetect_backstage.h"

#include "qtbridge/qdevnotify.h"

UsbDetect_Backstage::UsbDetect_Backstage(QObject* parent)
    : QObject(parent), notify_(std::make_unique<qDevNotifyObject>()) {
  qDevNotifyObject* object = notify_.get();
  connect(this, &UsbDetect_Backstage::send_start_notify, object, &qDevNotifyObject::receive_start_notify);
  connect(this, &UsbDetect_Backstage::send_stop_notify, object, &qDevNotifyObject::receive_stop_notify);
  connect(object, &qDevNotifyObject::send_Device_Arrival, this, &UsbDetect_Backstage::receive_Device_Arrival);
  connect(object, &qDevNotifyObject::send_Device_Removal, this, &UsbDetect_Backstage::receive_Device_Removal);
}

// Defaulted here, where qDevNotifyObject is a complete type, because unique_ptr needs that to
// delete it.
UsbDetect_Backstage::~UsbDetect_Backstage() = default;

void UsbDetect_Backstage::start_device_notify(uint32_t) {}
void UsbDetect_Backstage::stop_device_notify(uint32_t) {}
void UsbDetect_Backstage::receive_Device_Arrival(Dlist::DEVICE_INF) {}
void UsbDetect_Backstage::receive_Device_Removal(Dlist::DEVICE_INF) {}
