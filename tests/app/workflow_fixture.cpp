/*
 * Sets up a simulated bench, finds its bridges through the hot-plug search and runs the update
 * controller on them inside local event loops. useBench has to come first: it installs the host,
 * fills the device list and ties each device to a row of table items. The controller reports by
 * signals, which the fixture turns into item data, a trail of display texts and one result per
 * device path. Tests then read these back by row or by path.
 */
#include "workflow_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <unistd.h>

#include "qtbridge/enum_device.h"
#include "sample_cfgs.h"

// QCoreApplication keeps references to argc and argv, so they are static and outlive this call.
// The instance is not deleted, and later suites find and share it.
void WorkflowTest::SetUpTestSuite() {
  static int argc = 1;
  static char name[] = "tests_app";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The order runs against that of useBench: the controller goes before the device records it works
// on, and the host goes last. The working directory is left before the temporary folder is
// removed. oldDir_ is empty if no bench was set up.
void WorkflowTest::TearDown() {
  controller_.reset();
  hotplug_.reset();
  platform::uninstallHost();
  if (!oldDir_.empty()) (void)::chdir(oldDir_.c_str());
}

void WorkflowTest::useBench(const std::vector<sim::BridgeConfig>& bridges) {
  platform::SimHostOptions options;
  options.bridges = bridges;
  std::string error;
  std::unique_ptr<platform::SimHost> host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  // Taken before the host's ownership moves to the platform layer; the pointer is good until
  // uninstallHost.
  bench_ = host.get();
  platform::installHost(std::move(host));
  // The CSV log goes below the working directory.
  oldDir_ = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  hotplug_ = std::make_unique<ENUM_DEVICE>();
  hotplug_->start_device_notify(4);  // volumes too, for the preload step's wait
  QEventLoop search;
  // Connected before the search starts, so that its end is not missed.
  QObject::connect(hotplug_.get(), &ENUM_DEVICE::diskList_isReady, &search, &QEventLoop::quit);
  hotplug_->on_searchDevice_triggered();
  search.exec();
  // Search order follows the topology; the tests go by bench order.
  std::sort(devices().begin(), devices().end(), [](const Dlist::DEVICE_INF& a, const Dlist::DEVICE_INF& b) {
    return a.userDataString(Dlist::KEY_DEVICE_PATH) < b.userDataString(Dlist::KEY_DEVICE_PATH);
  });
  ASSERT_EQ(devices().size(), bench_->bridgeCount());
  for (Dlist::DEVICE_INF& dev : devices()) {
    QList<QStandardItem*> row;
    for (int column = 0; column < 4; ++column) row << new QStandardItem();
    model_.appendRow(row);
    // The model owns the items; each device keeps plain pointers to its four, under consecutive
    // keys, and status and progress find them there.
    for (int column = 0; column < 4; ++column) dev.setUserData(Dlist::KEY_TABLE_ITEM + column, row[column]);
  }
  controller_ = std::make_unique<QFwUpdate>();
  // Lets the controller hear of a bridge that comes back after its restart.
  QObject::connect(hotplug_.get(), &ENUM_DEVICE::send_Device_Arrival, controller_.get(),
                   &QFwUpdate::RECEIVE_Device_Arrival);
  controller_->setRestartWaitSeconds(2);
  QObject::connect(controller_.get(), &QFwUpdate::Table_item_changed,
                   [this](QStandardItem* item, int role, QVariant value) {
                     item->setData(value, role);
                     if (role == Qt::DisplayRole) statusTrail_.push_back(value.toString());
                   });
  QObject::connect(controller_.get(), &QFwUpdate::Device_result,
                   [this](DeviceRunResult r) { outcomes_[r.devicePath] = r; });
}

Dlist::list& WorkflowTest::devices() { return hotplug_->deviceList(); }

Dlist::DLIST_SEL WorkflowTest::selectAll() {
  Dlist::DLIST_SEL sel;
  // Takes the address of the list's own elements, so the selection is valid only while the list is
  // not changed.
  for (Dlist::DEVICE_INF& dev : devices()) sel.push_back(&dev);
  return sel;
}

// The end signal may come while the run is being started. Quitting a loop that is not yet running
// has no effect, so the flag decides whether to wait at all. On time-out the flag stays false.
bool WorkflowTest::runUpdate(const Dlist::DLIST_SEL& devs, const QFwUpdateData& data, int limitMs) {
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  bool finished = false;
  auto done = QObject::connect(controller_.get(), &QFwUpdate::send_qfwupdate_finished, [&] {
    finished = true;
    loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  limit.start(limitMs);
  controller_->Start_FwUpdate_Thread(devs, data);
  if (!finished) loop.exec();
  // The lambda refers to locals of this call, so it must not outlive it.
  QObject::disconnect(done);
  // Let the last queued table changes arrive.
  QCoreApplication::processEvents();
  return finished;
}

QString WorkflowTest::status(size_t row) const {
  QStandardItem* item = nullptr;
  hotplug_->deviceList()[row].userData(Dlist::KEY_TABLE_ITEM + 2, item);
  return item ? item->data(Qt::DisplayRole).toString() : QString();
}

// Gives -1 when the device has no table item, but 0 when the item holds nothing under the role.
qlonglong WorkflowTest::progress(size_t row, int role) const {
  QStandardItem* item = nullptr;
  hotplug_->deviceList()[row].userData(Dlist::KEY_TABLE_ITEM + 1, item);
  return item ? item->data(role).toLongLong() : -1;
}

// Tests work on a copy, so a run that rewrites the file leaves the sample as it was. A second call
// restores the copy.
QString WorkflowTest::cfgCopy(const std::string& sample) {
  const std::string target = dir_.file(sample);
  std::filesystem::copy_file(testsupport::sampleCfgFolder() / sample, target,
                             std::filesystem::copy_options::overwrite_existing);
  return QString::fromStdString(target);
}
