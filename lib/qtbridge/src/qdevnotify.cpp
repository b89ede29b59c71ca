/*
 * Turns the platform's announcements of device interfaces into Qt signals for arrival and removal.
 * register_device_notification starts the wanted classes and puts a QSocketNotifier on the
 * backend's descriptor; when that becomes readable, takeChanges drains the changes and passes the
 * wanted ones to an ArrivalRecogniser on its own thread. The answer comes back to recognised,
 * which picks the signal to emit. qDevNotifyObject wraps this in slots and relays both signals.
 */
#include "qtbridge/qdevnotify.h"

#include <QSocketNotifier>

#include "arrival_recogniser.h"
#include "bridge/log.h"
#include "platform/host.h"

namespace {

constexpr uint32_t kKnownClasses = platform::kInterfaceDisk | platform::kInterfaceCdRom | platform::kInterfaceVolume;

// Only ASCII A to Z change, whatever the locale, so the bytes of a UTF-8 character stay intact.
std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

qDevNotifyPrivateWidget::qDevNotifyPrivateWidget(QObject* parent) : QObject(parent) {
  // A DEVICE_INF crosses threads in the signals below, and Qt can queue an argument only when its
  // type is registered.
  Dlist::registerMetaTypes();
  // Created without a parent, because Qt refuses to move an object that has one to another thread;
  // the finished connection deletes it instead.
  recogniser_ = new ArrivalRecogniser;
  recogniser_->moveToThread(&recogniserThread_);
  connect(&recogniserThread_, &QThread::finished, recogniser_, &QObject::deleteLater);
  connect(this, &qDevNotifyPrivateWidget::recognise, recogniser_, &ArrivalRecogniser::recognise);
  connect(recogniser_, &ArrivalRecogniser::recognised, this, &qDevNotifyPrivateWidget::recognised);
  recogniserThread_.start();
}

qDevNotifyPrivateWidget::~qDevNotifyPrivateWidget() {
  if (registered_ != 0) unregister_device_notification(registered_);
  // Destroying a QThread that still runs aborts the program, so its event loop is told to end and
  // then waited for.
  recogniserThread_.quit();
  recogniserThread_.wait();
}

bool qDevNotifyPrivateWidget::register_device_notification(uint32_t type) {
  type &= kKnownClasses;
  const int32_t status = platform::host().notifications().start(type);
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "RegisterDeviceNotification Failed. (%s)", sys_error_text(status).c_str());
    return false;
  }
  registered_ |= type;
  watchDescriptor();
  BL_LOG(LOG_TRACE, "RegisterDeviceNotification Success.");
  return true;
}

void qDevNotifyPrivateWidget::unregister_device_notification(uint32_t type) {
  // Only classes started here are stopped: with registered_ at 1, a request for 3 stops 1, and
  // repeating it does nothing.
  const uint32_t started = type & registered_;
  if (started == 0) return;
  const int32_t status = platform::host().notifications().stop(started);
  if (status != 0) BL_LOG(LOG_CRITICAL, "UnregisterDeviceNotification fail. (%s)", sys_error_text(status).c_str());
  registered_ &= ~started;
}

void qDevNotifyPrivateWidget::watchDescriptor() {
  if (notifier_) return;
  const int fd = platform::host().notifications().readyDescriptor();
  if (fd < 0) return;  // a backend without announcements
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &qDevNotifyPrivateWidget::takeChanges);
}

void qDevNotifyPrivateWidget::takeChanges() {
  for (const platform::DeviceChange& change : platform::host().notifications().take()) {
    const uint32_t bit = change.interfaceClass;
    // The notifier stays in place after a class is unregistered, so a change of that class still
    // waiting is dropped here.
    if ((bit & kKnownClasses) == 0 || (bit & registered_) == 0) continue;
    BL_LOG(LOG_DEBUG, "%s, type = %d", change.interfacePath.c_str(), int(bit));
    Dlist::DEVICE_INF dev;
    dev.setUserData(Dlist::KEY_NOTIFY_CLASS, bit);
    dev.setUserData(Dlist::KEY_INTERFACE_PATH, lowerCase(change.interfacePath));
    emit recognise(dev, change.arrival);
  }
}

void qDevNotifyPrivateWidget::recognised(Dlist::DEVICE_INF dev, bool arrival) {
  if (arrival)
    emit send_Device_Arrival(dev);
  else
    emit send_Device_Removal(dev);
}

qDevNotifyObject::qDevNotifyObject(QObject* parent) : QObject(parent) {
  connect(&widget_, &qDevNotifyPrivateWidget::send_Device_Arrival, this, &qDevNotifyObject::receive_Device_Arrival);
  connect(&widget_, &qDevNotifyPrivateWidget::send_Device_Removal, this, &qDevNotifyObject::receive_Device_Removal);
}

void qDevNotifyObject::receive_start_notify(uint32_t type) { (void)widget_.register_device_notification(type); }

void qDevNotifyObject::receive_stop_notify(uint32_t type) { widget_.unregister_device_notification(type); }

void qDevNotifyObject::receive_Device_Arrival(Dlist::DEVICE_INF dev) { emit send_Device_Arrival(dev); }

void qDevNotifyObject::receive_Device_Removal(Dlist::DEVICE_INF dev) { emit send_Device_Removal(dev); }
