// The update worker: one production run over its share of the selected
// devices, one device after another, the selected steps in their fixed
// order. The object lives in the controller's thread; run() and every step
// run in the worker's own thread. Table changes leave as Item_changed
// signals (absolute values) for the user-interface thread to apply.
#pragma once

#include <QDeadlineTimer>
#include <QModelIndex>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_run_result.h"
#include "qfwupdatedata.h"
#include "qtbridge/disklist.h"
#include "qtbridge/flashinf.h"
#include "records/records.h"

namespace records {
class RunRecorder;
}

class PG;
class QEventLoop;
class QStandardItem;
class QTimer;
class qFormat_Disk;

class QFwUpdateThread : public QThread {
  Q_OBJECT
 public:
  QFwUpdateThread();
  ~QFwUpdateThread() override;

  void setUpdateData(const Dlist::DLIST_SEL& selection, const QFwUpdateData& data);
  void setFormatObject(qFormat_Disk* format) { format_ = format; }
  // How long a restarted bridge may take to come back (30 s by default).
  void setRestartWaitSeconds(int seconds) { restart_wait_seconds = seconds; }
  // Why the devices of this worker must not be run at all (empty: they
  // may); each of them then ends FAIL with this reason before any step.
  void setRefusal(const QString& reason) { refusal = reason; }
  // Where each device's record goes (none: not recorded).
  void setRecorder(std::shared_ptr<records::RunRecorder> recorder) { recorder_ = std::move(recorder); }

  // The run data as the worker holds it now (its results included).
  const QFwUpdateData& updateData() const { return fwdata; }

  // --- Steps (each works on the current device) ---
  int32_t golden_isReady();
  int32_t currentBootMode();
  int32_t Change_Boot(int32_t target, const QString& image, bool force, uint8_t forceDisk);
  int32_t Wait_Boot_Ready(int32_t target, int seconds);
  int32_t cmd_write_unlock();
  int32_t Update_binary(const QString& image);
  // True (progress advanced by the images) when the bridge already runs
  // `image` from its flash and holds `golden` (when not empty) there too,
  // so the firmware step has nothing to do.
  bool imageRunsAlready(const QString& image, const QString& golden);
  int32_t Pg_update();
  // Advances the .cfg's serial for the page: by its own counter, or (run
  // data's serial_from_records) by the records database's. 0, or the
  // status with *failure naming the file or the database.
  int32_t advanceSerial(PG& pg, QString* failure);
  int32_t clean_mbr(bool* changed);
  int32_t Burn_iso();
  int32_t Write_mbr();
  int32_t Write_preload_files();
  void Prepare_csv_row();
  // Writes the current device's log with `serial` (what its page carries)
  // in its serial column. Empty, or a warning naming the file that could
  // not be written (logged too); the device's result stays as it is.
  QString Write_csv_row(const QString& serial);
  bool Update_device_single();
  void advanceProgress(int64_t units);

  // The step that failed last and why, for reports (empty after a PASS).
  const QString& failedStep() const { return failed_step; }

  // Ends the run early, from any thread: the step under way finishes, the
  // device's remaining steps and the devices not yet started end as FAIL
  // "cancelled".
  void cancel() { cancelled = true; }

 signals:
  void Update_result(bool pass);
  void Flash_Info(QModelIndex CurrIdx, FLASH_INF FlashInf);
  void Thread_finished();
  // A change of one device table item, in the order the worker made it.
  void Item_changed(QStandardItem* item, int role, QVariant value);
  // One device's outcome, after its flash information was read again.
  void Device_result(DeviceRunResult result);

 public slots:
  void RECEIVE_Device_Arrival(Dlist::DEVICE_INF dev);

 protected:
  void run() override;

 private:
  void setStatus(const char* text);
  void setProgress(int64_t value, int64_t maximum);
  // The row's note of a wait for the restarted bridge: the seconds left
  // until `wait_deadline`, or no note.
  void showBridgeWait(bool waiting_now);
  int32_t waitBootReady(int32_t target, int seconds);
  // Checks, before anything is written, that the selected steps' files are
  // there and sound. Empty when they are, else the failure text.
  QString checkInputs();
  // Arms the arrival wait; called before a restart is sent so that an
  // arrival announced at once is not lost.
  void armWait();
  void onArrival(const Dlist::DEVICE_INF& dev, int generation);
  QString devicePath() const;
  // Makes `dev` the device the steps work on.
  void makeCurrent(Dlist::DEVICE_INF* dev);
  // Records and logs a failed step; the reason names `file` (the step's
  // image, configuration file or folder) unless it does already.
  bool fail(const QString& step, const QString& message, const QString& file = QString());
  // True when the run was cancelled; the device then fails before `next`.
  bool cancelledBefore(const char* next);
  // A device the cancelled run never started: FAIL, reported, not counted.
  void reportNotStarted();
  DeviceRunResult resultOf(bool pass, const FLASH_INF& info) const;
  // The step timings of the device's record: a step's time and the
  // progress it made; fail() ends the open one as failed.
  void beginStep(const char* step);
  void endStep(bool ok);
  // Records the current device; a warning naming the database, or empty.
  QString recordDevice(const DeviceRunResult& result, const FLASH_INF& info, int64_t startedMs);
  // The firmware version the bridge reports ("2.1.0"); empty when unread.
  std::string readFwVersion();

  Dlist::DEVICE_INF* current = nullptr;
  Dlist::DLIST_SEL selection;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> waiting{false};
  std::atomic<bool> arrived{false};
  std::atomic<int> wait_generation{0};
  QFwUpdateData fwdata;
  QTimer* wait_timer = nullptr;
  QEventLoop* wait_loop = nullptr;
  QTimer* wait_tick = nullptr;
  QDeadlineTimer wait_deadline;
  bool timed_out = false;
  std::function<bool(const Dlist::DEVICE_INF&, const Dlist::DEVICE_INF&)> device_matcher;

  qFormat_Disk* format_ = nullptr;
  int restart_wait_seconds = 30;
  QString refusal;
  // How long a bridge that came back in the wrong mode (or unreadable) is
  // given to come back once more before the step fails.
  static constexpr int kSecondLookMs = 5000;
  int64_t progress_value = 0;
  int64_t progress_max = 0;
  QString failed_step;
  bool steps_started = false;  // the current device got past its checks
  QString failed_reason;
  QString failed_file;
  QString step_error;  // what the failing step found, naming the device and file
  // The serial this run wrote onto the current device's page, as the page
  // carries it; empty when it wrote none (no page step yet, or it failed
  // before the write). Only such a serial names the device's CSV log.
  QString page_serial;
  // The normal image was written and no switch to it has been made since:
  // the next switch to flash is made even if the bridge says it runs flash
  // already (a misread mode, or the old firmware still running).
  bool new_image_unbooted = false;
  std::shared_ptr<records::RunRecorder> recorder_;
  std::vector<records::StepRecord> step_records;
  std::string open_step;
  int64_t step_started_ms = 0;
  int64_t step_started_progress = 0;
  std::string fw_before;
  std::string efuse_uuid;  // what this run wrote into the eFuse
  // Lets the controller's thread hand arrivals to the worker's thread.
  std::mutex arrival_mutex;
  QObject* arrival_context = nullptr;
};
