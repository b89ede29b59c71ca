/*
 * Runs the selected update steps on one device after another and reports progress, status and
 * outcome by signals. run() first measures the work of each device, then makes a device current,
 * has Update_device_single() carry out the steps, queries the device again and emits the result.
 * The steps share `current`, `fwdata` and the progress counters, so makeCurrent() has to come
 * before them, and setUpdateData() before the thread starts, as neither takes a lock. Waits for a
 * restarted bridge use an event loop owned by run(); arrivals reported on another thread are
 * queued to it through arrival_context, which arrival_mutex guards.
 */
#include "qfwupdatethread.h"

#include <QEventLoop>
#include <QStandardItem>
#include <QTimer>
#include <algorithm>

#include "bridge/boot_mode.h"
#include "bridge/log.h"
#include "bridge/spti_usb_p.h"
#include "platform/host.h"
#include "qtbridge/qquiry_device.h"
#include "qformat_disk.h"
#include "table_roles.h"
#include "records/run_recorder.h"
#include "run_records.h"

namespace {

constexpr int kProgressColumn = 1;
constexpr int kStatusColumn = 2;

// Each column's item is stored under its own key, KEY_TABLE_ITEM plus the column number, so the
// status item is at KEY_TABLE_ITEM + 2. The result is null without a device, and callers test it
// before they emit.
QStandardItem* tableItem(Dlist::DEVICE_INF* dev, int column) {
  QStandardItem* item = nullptr;
  if (dev) dev->userData(Dlist::KEY_TABLE_ITEM + column, item);
  return item;
}

}  // namespace

QFwUpdateThread::QFwUpdateThread() : QThread(nullptr) {
  BL_LOG(LOG_TRACE, "%s", "");
  // A queued signal copies its arguments by their registered type, so these must be known to Qt
  // before the first signal crosses threads.
  qRegisterMetaType<FLASH_INF>("FLASH_INF");
  qRegisterMetaType<QStandardItem*>("QStandardItem*");
  registerFwUpdateDataType();
  qRegisterMetaType<DeviceRunResult>("DeviceRunResult");
  Dlist::registerMetaTypes();
}

QFwUpdateThread::~QFwUpdateThread() {
  BL_LOG(LOG_TRACE, "%s", "");
  {
    // Holding the lock keeps run() from retiring the context between the test and the post. The
    // lock is released before wait(), because run() takes the same mutex on its way out and would
    // otherwise never finish. Exit code 1 sets this end apart from an arrival or a timeout, which
    // both leave the loop with 0.
    std::lock_guard<std::mutex> lock(arrival_mutex);
    if (arrival_context) QMetaObject::invokeMethod(arrival_context, [this] { if (wait_loop) wait_loop->exit(1); });
  }
  wait();
}

// The run data is copied, so results written during the run show up in updateData() and not in the
// caller's object. The selection holds pointers, so the devices must outlive the run.
void QFwUpdateThread::setUpdateData(const Dlist::DLIST_SEL& devices, const QFwUpdateData& data) {
  selection = devices;
  fwdata = data;
}

QString QFwUpdateThread::devicePath() const {
  return current ? QString::fromStdString(current->userDataString(Dlist::KEY_DEVICE_PATH)) : QString();
}

void QFwUpdateThread::setStatus(const char* text) {
  if (QStandardItem* item = tableItem(current, kStatusColumn)) emit Item_changed(item, Qt::DisplayRole, tr(text));
}

// The maximum is sent before the value so that the row does not show a new value against the old
// maximum. The counters are kept even when the device has no table item.
void QFwUpdateThread::setProgress(int64_t value, int64_t maximum) {
  progress_value = value;
  progress_max = maximum;
  if (QStandardItem* item = tableItem(current, kProgressColumn)) {
    emit Item_changed(item, kRoleProgressMax, QVariant::fromValue<qlonglong>(maximum));
    emit Item_changed(item, kRoleProgressValue, QVariant::fromValue<qlonglong>(value));
  }
}

// Sends the new total and not the increment: with 40 done, advancing by 10 emits 50.
void QFwUpdateThread::advanceProgress(int64_t units) {
  progress_value += units;
  if (QStandardItem* item = tableItem(current, kProgressColumn)) {
    emit Item_changed(item, kRoleProgressValue, QVariant::fromValue<qlonglong>(progress_value));
  }
}

void QFwUpdateThread::showBridgeWait(bool waiting_now) {
  QStandardItem* item = tableItem(current, kProgressColumn);
  if (!item) return;
  QVariant seconds;
  // Rounds up to whole seconds, so 1500 ms left shows 2 and the note reaches 0 only when the time
  // is up. The lower bound of 0 also covers the -1 Qt returns for a deadline that never expires.
  // When no wait is on, the invalid QVariant is what removes the note.
  if (waiting_now) seconds = static_cast<int>((std::max<qint64>(0, wait_deadline.remainingTime()) + 999) / 1000);
  emit Item_changed(item, kRoleBridgeWaitSeconds, seconds);
}

void QFwUpdateThread::run() {
  // These objects are created inside run() so that they belong to the worker's thread; timers and
  // queued calls are then handled by the loop that runs there.
  QTimer timer;
  QEventLoop loop;
  QObject context;
  QTimer tick;  // the seconds left of a wait, shown while it lasts
  timer.setSingleShot(true);
  // quit() ends the loop with code 0, just as an arrival does, so the exit code cannot tell the
  // two apart; timed_out does.
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.setInterval(1000);
  connect(&tick, &QTimer::timeout, &context, [this] { showBridgeWait(true); });
  wait_timer = &timer;
  wait_loop = &loop;
  wait_tick = &tick;
  {
    std::lock_guard<std::mutex> lock(arrival_mutex);
    // From here on RECEIVE_Device_Arrival() can post to this thread; until the pointer is set it
    // drops arrivals.
    arrival_context = &context;
  }

  std::vector<int64_t> amounts;
  std::vector<bool> ready;
  for (Dlist::DEVICE_INF* dev : selection) {
    makeCurrent(dev);
    const int64_t amount = golden_isReady();
    amounts.push_back(amount);
    // fwdata has a single golden_ready for the whole share, so the value found for each device is
    // saved here and put back just before that device is updated.
    ready.push_back(fwdata.golden_ready);
    if (amount > 0) {
      setProgress(0, amount);
      setStatus("WAITING");
    }
  }
  const bool csv = fwdata.settings.CSV & kCsvGenerate;
  // A selected step whose files are missing counts nothing, yet the device
  // must still end as FAIL: only a run without any step does no work.
  if (!amounts.empty() && fwdata.settings.steps() != 0) {
    for (size_t i = 0; i < selection.size(); ++i) {
      makeCurrent(selection[i]);
      // The loop goes on after a cancel so that each device left over still gets its own FAIL and
      // result.
      if (cancelled) {
        reportNotStarted();
        continue;
      }
      fwdata.golden_ready = ready[i];
      // Only the counters are set; the row already got its maximum in the first pass. Without
      // this, advanceProgress() would count on from the previous device's total.
      progress_value = 0;
      progress_max = amounts[i];
      setStatus("UPDATING");
      const int64_t startedMs = nowMs();
      // Has to be read before the steps, which may replace the firmware, and is read only if a log
      // or a record will use it.
      fw_before = (csv || recorder_) ? readFwVersion() : std::string();
      if (csv) Prepare_csv_row();
      const bool pass = Update_device_single();
      // Statistics count what devices did: a device refused before its
      // first step (missing files, bridges the run cannot tell apart) FAILs
      // without being counted.
      if (steps_started) emit Update_result(pass);
      setStatus(pass ? "PASS" : "FAIL");
      FLASH_INF info;
      // The device is queried after a failure too. resultOf() needs this fresh information for the
      // version and, if no serial was written, for the serial, and the CSV row in turn takes its
      // serial from that result.
      qQuiry_device().query_device(current, info);
      info.rebuild_lines();
      QModelIndex index;
      current->userData(Dlist::KEY_TREE_INDEX, index);
      emit Flash_Info(index, info);
      DeviceRunResult result = resultOf(pass, info);
      if (csv) result.warning = Write_csv_row(result.serial);
      // Beside the log: the device's record, which never changes its result.
      if (recorder_) {
        const QString warning = recordDevice(result, info, startedMs);
        if (!warning.isEmpty()) {
          BL_LOG(LOG_WARNING, "%s: %s", devicePath().toUtf8().constData(), warning.toUtf8().constData());
          result.warning += (result.warning.isEmpty() ? "" : "; ") + warning;
        }
      }
      emit Device_result(result);
    }
  }

  {
    // The pointer is cleared under the lock before the local objects go out of scope, so no other
    // thread can post to a destroyed context. Calls still queued for it are discarded by Qt when
    // it is destroyed.
    std::lock_guard<std::mutex> lock(arrival_mutex);
    arrival_context = nullptr;
  }
  wait_timer = nullptr;
  wait_loop = nullptr;
  wait_tick = nullptr;
  platform::setRequestOrigin(std::string());
  // Sent from inside run(), so the thread may still be running when a receiver acts on it; the
  // destructor's wait() covers that gap.
  emit Thread_finished();
}

void QFwUpdateThread::makeCurrent(Dlist::DEVICE_INF* dev) {
  current = dev;
  // Traces name the device this worker runs, as it was named when the
  // worker took it up, beside the device each request went to.
  platform::setRequestOrigin(dev->userDataString(Dlist::KEY_DEVICE_PATH));
}

// Step, reason and file are filled in only for a failure, while doneSteps is passed on either way
// and shows how far a failed device got.
DeviceRunResult QFwUpdateThread::resultOf(bool pass, const FLASH_INF& info) const {
  DeviceRunResult result;
  result.devicePath = devicePath();
  result.record = current;
  result.pass = pass;
  result.step = pass ? QString() : failed_step;
  result.reason = pass ? QString() : failed_reason;
  result.file = pass ? QString() : failed_file;
  result.doneSteps = fwdata.done_steps;
  result.fwVersion = info.fw_version == "n/a" ? QString() : QString::fromStdString(info.fw_version);
  // What the device's page carries: the serial this run wrote there, else
  // the one its page held when it was read again.
  if (!page_serial.isEmpty()) {
    result.serial = page_serial;
  } else {
    // "SERIAL : \"...\"" among the decoded page's lines.
    for (const std::string& line : info.lines) {
      const std::string key = "SERIAL : ";
      // A line reading SERIAL : "A123" yields A123. If several lines match, the last one wins.
      if (line.compare(0, key.size(), key) == 0) result.serial = QString::fromStdString(line.substr(key.size())).remove('"');
    }
  }
  return result;
}

// Closes the open step, stores the texts resultOf() reports and returns false, so that a step can
// end with `return fail(...)`. Details left in step_error are appended to the message.
bool QFwUpdateThread::fail(const QString& step, const QString& message, const QString& file) {
  endStep(false);
  failed_step = step;
  failed_file = file;
  failed_reason = step_error.isEmpty() ? message : message + " " + step_error;
  if (!file.isEmpty() && !failed_reason.contains(file)) failed_reason += " (file: " + file + ")";
  // The log line names the device and the step, as the operator needs them.
  const QString path = devicePath();
  // The prefix is dropped when the reason already opens with the device path, as the input file
  // failure does.
  const QString where = failed_reason.startsWith(path) ? QString() : path + ": " + step + ": ";
  BL_LOG(LOG_CRITICAL, "Update Stopped! reason: %s", (where + failed_reason).toUtf8().constData());
  return false;
}

bool QFwUpdateThread::cancelledBefore(const char* next) {
  if (!cancelled) return false;
  fail(next, "cancelled");
  return true;
}

void QFwUpdateThread::reportNotStarted() {
  // fwdata may still hold the step bits of the device that ran before this one.
  fwdata.done_steps = 0;
  fail("not started", "cancelled");
  setStatus("FAIL");
  emit Device_result(resultOf(false, FLASH_INF()));
}

// Runs the selected steps in a fixed order and stops at the first failure. A step's bit enters
// done_steps only once it has succeeded, and a cancel is looked at between steps.
bool QFwUpdateThread::Update_device_single() {
  const uint32_t steps = fwdata.settings.steps();
  const QString& normal = fwdata.settings.FwFlashBinSel;
  auto code = [](int32_t status) { return QString::number(status); };
  auto sameDevice = [](const Dlist::DEVICE_INF& arrival, const Dlist::DEVICE_INF& dev) {
    return arrival.isSameDevice(dev);
  };
  // What follows is per-device state; anything left from the previous device would end up in this
  // one's report.
  fwdata.done_steps = 0;
  failed_step.clear();
  failed_reason.clear();
  failed_file.clear();
  step_error.clear();
  page_serial.clear();
  efuse_uuid.clear();
  step_records.clear();
  open_step.clear();
  new_image_unbooted = false;
  device_matcher = sameDevice;
  steps_started = false;

  if (!refusal.isEmpty()) return fail("parallel run", refusal);
  const QString bad = checkInputs();
  if (!bad.isEmpty()) return fail("input files", devicePath() + ": " + bad);
  steps_started = true;

  if (steps & kStepFw) {
    if (cancelledBefore("firmware update")) return false;
    beginStep("fw");
    // A re-run of a unit that already runs this image (and, in golden mode,
    // holds the golden one) reads them and moves on: no switch into the
    // boot ROM, nothing written, no restart.
    const bool goldenToWrite = fwdata.settings.golden() && !fwdata.golden_ready;
    const QString goldenImage = goldenToWrite ? fwdata.settings.FwGoldenBinSel : QString();
    if (fwdata.settings.rewriteAll() || !imageRunsAlready(normal, goldenImage)) {
      if (goldenToWrite) {
        // The golden image goes first because the bridge is then started from it to receive the
        // normal image. Without golden mode the switch below goes to the boot ROM instead, and
        // bootImage stays empty.
        const int32_t r = Update_binary(fwdata.settings.FwGoldenBinSel);
        if (r != 0) {
          return fail("firmware update", QString("Update golden fw failed. (code: %1)").arg(code(r)),
                      fwdata.settings.FwGoldenBinSel);
        }
        fwdata.golden_ready = true;
      }
      const bool toGolden = fwdata.golden_ready && fwdata.settings.golden();
      const QString bootImage = toGolden ? fwdata.settings.FwGoldenBinSel : QString();
      if (Change_Boot(toGolden ? BOOT_GOLDEN : BOOT_ROM, bootImage, false, 1) != 0) {
        return fail("firmware update", "Direct boot to golden/rom failed.", bootImage);
      }
      const int32_t r = Update_binary(normal);
      if (r != 0) return fail("firmware update", QString("Update normal fw failed. (code: %1)").arg(code(r)), normal);
      new_image_unbooted = true;
    }
    // Also reached when the images were already in place, so the bit means the firmware is as
    // wanted, not that it was written.
    fwdata.done_steps |= kStepFw;
    endStep(true);
  }
  if (steps & kStepPg) {
    if (cancelledBefore("configuration page")) return false;
    beginStep("pg");
    const int32_t r = Pg_update();
    if (r != 0) {
      return fail("configuration page", QString("Pg failed. (code: %1)").arg(code(r)), fwdata.settings.CfgSel);
    }
    fwdata.done_steps |= kStepPg;
    endStep(true);
  }
  if (steps & kStepIso) {
    if (cancelledBefore("CD-ROM image")) return false;
    beginStep("iso");
    Dlist::DEVICE_INF& dev = current->open_fd();
    // Only a bridge in CD-ROM mode is switched to flash first. One that cannot be opened counts as
    // not in that mode and goes straight to Burn_iso(). The handle is closed before any restart.
    const bool cdrom = !dev.is_invalid() && SptiUsb_p().is_cdrom_mode(dev);
    current->close_fd();
    if (cdrom && Change_Boot(BOOT_FLASH, normal, false, 1) != 0) {
      return fail("CD-ROM image", "Direct boot to flash failed.", normal);
    }
    const int32_t r = Burn_iso();
    if (r != 0) {
      return fail("CD-ROM image", QString("Burn iso failed. (code: %1)").arg(code(r)), fwdata.settings.IsoSel);
    }
    fwdata.done_steps |= kStepIso;
    endStep(true);
  }
  if (steps & kStepFormat) {
    if (cancelledBefore("disk format")) return false;
    beginStep("format");
    if (Change_Boot(BOOT_FLASH, normal, false, 1) != 0) {
      return fail("disk format", "Direct boot to flash disk failed.", normal);
    }
    bool changed = false;
    if (clean_mbr(&changed) != 0) return fail("disk format", "Clean mbr failed.");
    // The switch is forced here because the bridge was just brought to flash above, and an
    // unforced call may find nothing to do. An unchanged MBR needs no restart.
    if (changed && Change_Boot(BOOT_FLASH, normal, true, 1) != 0) {
      return fail("disk format", "Direct boot to flash failed.", normal);
    }
    QString error;
    // Without a format object the status is -1, so the step fails and is not silently skipped.
    const int32_t r = format_ ? format_->formatDevice(current, fwdata.settings.DiskPartition, fwdata.settings.DiskFormat,
                                                      fwdata.settings.DiskVolLabel, &error)
                              : -1;
    if (r != 0) {
      log_printf(LOG_CRITICAL, __FILE__, "QFwUpdateThread::Format_drive", __LINE__, "Error(%d)", r);
      step_error = error;
      return fail("disk format", QString("Format disk failed. (code: %1)").arg(code(r)));
    }
    // Formatting counts as one unit of the device's progress.
    advanceProgress(1);
    fwdata.done_steps |= kStepFormat;
    endStep(true);
  }
  if (steps & kStepMbr) {
    if (cancelledBefore("disk image (MBR)")) return false;
    beginStep("mbr");
    if (Change_Boot(BOOT_FLASH, normal, false, 1) != 0) {
      return fail("disk image (MBR)", "Direct boot to flash disk failed.", normal);
    }
    const int32_t r = Write_mbr();
    if (r != 0) {
      return fail("disk image (MBR)", QString("Write mbr failed. (code: %1)").arg(code(r)), fwdata.settings.ImgSel);
    }
    fwdata.done_steps |= kStepMbr;
    endStep(true);
  }
  if (steps & kStepPreload) {
    if (cancelledBefore("preload files")) return false;
    beginStep("preload");
    // For this switch an arrival must also carry a notify class of 4; other arrivals of the same
    // device do not end the wait. The usual matcher is restored before the result is tested, so
    // later waits are not held to the stricter rule.
    device_matcher = [](const Dlist::DEVICE_INF& arrival, const Dlist::DEVICE_INF& dev) {
      return arrival.isSameDevice(dev) && arrival.hasUserData(Dlist::KEY_NOTIFY_CLASS) &&
             arrival.userDataNumber(Dlist::KEY_NOTIFY_CLASS) == 4;
    };
    const int32_t boot = Change_Boot(BOOT_FLASH, normal, false, 1);
    device_matcher = sameDevice;
    if (boot != 0) return fail("preload files", "Direct boot to flash failed.", normal);
    const int32_t r = Write_preload_files();
    if (r != 0) {
      return fail("preload files", QString("Write preload files failed. (code: %1)").arg(code(r)),
                  fwdata.settings.PreloadSel);
    }
    fwdata.done_steps |= kStepPreload;
    endStep(true);
  }
  if (cancelledBefore("final boot switch")) return false;
  // Made whatever steps were selected, so that the device is left running from flash. A device
  // with all its step bits set can still FAIL here.
  if (Change_Boot(BOOT_FLASH, normal, false, 1) != 0) {
    return fail("final boot switch", "Direct boot to flash disk failed.", normal);
  }
  return true;
}

void QFwUpdateThread::armWait() {
  ++wait_generation;
  // Assumes a timeout until onArrival() says otherwise. `waiting` is set last, so an arrival let
  // in by it already sees the new generation.
  timed_out = true;
  arrived = false;
  waiting = true;
}

void QFwUpdateThread::RECEIVE_Device_Arrival(Dlist::DEVICE_INF dev) {
  if (!waiting) return;
  std::lock_guard<std::mutex> lock(arrival_mutex);
  if (!arrival_context) return;
  // The match and the end of the wait happen in the worker's own thread;
  // an arrival still queued when its wait is over never ends a later one.
  const int generation = wait_generation;
  // The call stays queued until the worker runs its event loop, so an arrival between armWait()
  // and the start of the loop is kept. The device is captured by value because the parameter is
  // gone by then.
  QMetaObject::invokeMethod(
      arrival_context, [this, dev, generation] { onArrival(dev, generation); }, Qt::QueuedConnection);
}

void QFwUpdateThread::onArrival(const Dlist::DEVICE_INF& dev, int generation) {
  // An arrival queued during wait 3 but delivered in wait 4 fails the generation test and is
  // dropped.
  if (generation != wait_generation || !waiting || !current || !device_matcher || !device_matcher(dev, *current)) {
    return;
  }
  arrived = true;
  timed_out = false;
  if (wait_loop) wait_loop->exit(0);
}
