/*
 * Runs batches of worker threads and turns their separate reports into one set of signals.
 * Start_FwUpdate_Thread opens the run record, creates and wires the workers and starts them;
 * arrivals are passed on to all of them, and the last Collect_Update_Thread_finished closes the
 * record and announces the end. Device queries follow the same pattern, while stand-alone formats
 * report a single result each. Runs and queries count through the same worker_count and
 * finished_count, so one batch has to end before the other kind starts. Finished workers stay in
 * their lists until the next batch of their kind or the destructor deletes them.
 */
#include "qfwupdate.h"

#include <QStandardItem>
#include <QStringList>

#include "bridge/log.h"
#include "qformat_disk.h"
#include "qfwupdatethread.h"
#include "qtbridge/qquiry_device.h"
#include "records/run_recorder.h"
#include "run_records.h"

QFwUpdate::QFwUpdate(QObject* parent) : QObject(parent) {
  BL_LOG(LOG_TRACE, "%s", "");
  qRegisterMetaType<FLASH_INF>("FLASH_INF");
  qRegisterMetaType<QStandardItem*>("QStandardItem*");
  registerFwUpdateDataType();
  Dlist::registerMetaTypes();
}

QFwUpdate::~QFwUpdate() {
  BL_LOG(LOG_TRACE, "%s", "");
  // Workers hold pointers to the format objects, so their threads must have ended before those
  // objects go.
  deleteUpdateWorkers();
  deleteFormatObjects();
  deleteQueryWorkers();
}

// A worker announces its end just before its thread returns: wait for the
// thread before deleting it.
void QFwUpdate::deleteUpdateWorkers() {
  for (QFwUpdateThread* worker : update_workers) {
    worker->wait();
    delete worker;
  }
  update_workers.clear();
}

// Waits for stand-alone formats still running; an object that only served a worker was never
// started, so its wait returns at once.
void QFwUpdate::deleteFormatObjects() {
  for (qFormat_Disk* format : format_objects) {
    format->wait();
    delete format;
  }
  format_objects.clear();
}

void QFwUpdate::deleteQueryWorkers() {
  for (QThread* worker : query_workers) {
    worker->wait();
    delete worker;
  }
  query_workers.clear();
}

namespace {

QString pathOf(const Dlist::DEVICE_INF* dev) { return QString::fromStdString(dev->userDataString(Dlist::KEY_DEVICE_PATH)); }

// For example 0x1A2B gives 0x00001A2B; the prefix is added last so that toUpper leaves its x
// alone.
QString hex32(uint32_t value) { return "0x" + QString::number(value, 16).toUpper().rightJustified(8, '0'); }

// Workers that run side by side each wait for their own bridge's return
// from a restart. A bridge that the arrival rule cannot tell apart from
// another one of the run could take that one's return for its own, and its
// worker then drives the other's bridge: such bridges are not run in
// parallel. Empty when devs[i] can be told apart from all the others.
QString parallelRefusal(const Dlist::DLIST_SEL& devs, size_t i) {
  QStringList others;
  // The reason in the message is worked out against this first match only, while others names
  // every match.
  const Dlist::DEVICE_INF* first = nullptr;
  for (size_t j = 0; j < devs.size(); ++j) {
    if (j == i || !devs[i]->isSameDevice(*devs[j])) continue;
    others << pathOf(devs[j]);
    if (!first) first = devs[j];
  }
  if (!first) return QString();
  // 0 stands for no track id: two bridges that both have 0 are reported by their IC id instead.
  const uint32_t track = devs[i]->userDataNumber(Dlist::KEY_TRACK_ID);
  const QString why = track != 0 && first->userDataNumber(Dlist::KEY_TRACK_ID) == track
                          ? "the same track id " + hex32(track)
                          : "the same IC id " + hex32(devs[i]->userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid)) +
                                " and no track id to tell them apart";
  return pathOf(devs[i]) + " cannot be told apart from " + others.join(", ") + " (" + why +
         "): side by side, one could take the other's return from a restart for its own. Not run; run these "
         "bridges one after another";
}

}  // namespace

// Call it between runs: finishRun goes to the recorder set when the last worker ends, which has to
// be the one startRun was called on.
void QFwUpdate::setRecorder(std::shared_ptr<records::RunRecorder> recorder, const records::RunRecord& base) {
  recorder_ = std::move(recorder);
  run_base = base;
}

void QFwUpdate::Start_FwUpdate_Thread(Dlist::DLIST_SEL devs, QFwUpdateData fwdata) {
  const bool parallel = fwdata.settings.parallel();
  if (recorder_) {
    const std::string warning = recorder_->startRun(runRecordOf(fwdata, run_base));
    if (!warning.empty()) BL_LOG(LOG_WARNING, "%s", warning.c_str());
  }
  // Both counts are set before a worker starts, as its end is compared with them. Four devices
  // give 4 in parallel mode and 1 in serial mode, where one worker takes the whole list.
  worker_count = parallel ? devs.size() : 1;
  finished_count = 0;
  emit send_qfwupdate_started();
  deleteUpdateWorkers();
  deleteFormatObjects();
  for (int i = 0; i < worker_count; ++i) update_workers.push_back(new QFwUpdateThread());
  for (int i = 0; i < worker_count; ++i) {
    QFwUpdateThread* worker = update_workers[i];
    connect(worker, &QFwUpdateThread::Update_result, this, &QFwUpdate::Forward_Update_status);
    connect(worker, &QFwUpdateThread::Flash_Info, this, &QFwUpdate::Forward_Flash_Info);
    connect(worker, &QFwUpdateThread::Thread_finished, this, &QFwUpdate::Collect_Update_Thread_finished);
    connect(worker, &QFwUpdateThread::Item_changed, this, &QFwUpdate::Table_item_changed);
    connect(worker, &QFwUpdateThread::Device_result, this, &QFwUpdate::Device_result);
    connect(this, &QFwUpdate::SEND_Device_Arrival, worker, &QFwUpdateThread::RECEIVE_Device_Arrival);
    // Each worker formats through its own object: no worker ever changes
    // the job of a format another one is running.
    format_objects.push_back(new qFormat_Disk());
    worker->setFormatObject(format_objects.back());
    worker->setRestartWaitSeconds(restart_wait_seconds);
    worker->setRecorder(recorder_);
    worker->setUpdateData(parallel ? Dlist::DLIST_SEL{devs[i]} : devs, fwdata);
    if (parallel) worker->setRefusal(parallelRefusal(devs, i));
    worker->start(QThread::InheritPriority);
  }
}

void QFwUpdate::Start_FormatDV_Thread(Dlist::DLIST_SEL devs, QString Partition_type, QString Format,
                                      QString Vol_Label) {
  deleteFormatObjects();
  for (Dlist::DEVICE_INF* dev : devs) {
    qFormat_Disk* format = new qFormat_Disk();
    format_objects.push_back(format);
    // Formats are not counted: each one leads to its own Update_status, and no end of the batch is
    // announced.
    connect(format, &qFormat_Disk::send_qFormat_Disk_status, this, &QFwUpdate::Forward_Update_status);
    format->setFormatJob(dev, Partition_type, Format, Vol_Label);
    format->start(QThread::InheritPriority);
  }
}

void QFwUpdate::Forward_Update_status(bool pass) { emit Update_status(pass); }

void QFwUpdate::Collect_Update_Thread_finished() {
  // With three workers the first two calls return at 1 and 2, and the third goes on.
  if (++finished_count != worker_count) return;
  if (recorder_) {
    const std::string warning = recorder_->finishRun(nowMs());
    if (!warning.empty()) BL_LOG(LOG_WARNING, "%s", warning.c_str());
  }
  emit send_qfwupdate_finished();
}

void QFwUpdate::Forward_Flash_Info(QModelIndex CurrIdx, FLASH_INF FlashInf) { emit Qidx_Flash_Info(CurrIdx, FlashInf); }

void QFwUpdate::Collect_Quiry_Thread_finished() {
  if (++finished_count == worker_count) emit QuiryInfo_finished();
}

void QFwUpdate::RECEIVE_Device_Arrival(Dlist::DEVICE_INF dev) { emit SEND_Device_Arrival(dev); }

void QFwUpdate::Cancel_FwUpdate() {
  for (QFwUpdateThread* worker : update_workers) worker->cancel();
}

void QFwUpdate::Start_QuiryDVInf_Thread(Dlist::DLIST_SEL devlist) {
  if (devlist.empty()) {
    // With no worker nothing would ever call the collecting slot, so the end is announced here.
    emit QuiryInfo_finished();
    return;
  }
  deleteQueryWorkers();
  worker_count = devlist.size();
  finished_count = 0;
  for (Dlist::DEVICE_INF* dev : devlist) {
    qQuiry_device* worker = new qQuiry_device();
    query_workers.push_back(worker);
    connect(worker, &qQuiry_device::Send_FlashInfo, this, &QFwUpdate::Forward_Flash_Info);
    // finished is sent just before the thread ends, which is why deleteQueryWorkers still waits
    // before deleting.
    connect(worker, &QThread::finished, this, &QFwUpdate::Collect_Quiry_Thread_finished);
    worker->device = dev;
    worker->start(QThread::InheritPriority);
  }
}
