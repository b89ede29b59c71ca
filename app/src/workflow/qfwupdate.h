// The update controller: starts production runs (one worker per device in
// parallel mode, one for all in serial mode), device queries and
// stand-alone formats; forwards the workers' reports and announces when a
// batch is done. Lives in a thread of its own.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <memory>

#include "device_run_result.h"
#include "qfwupdatedata.h"
#include "qtbridge/disklist.h"
#include "qtbridge/flashinf.h"
#include "records/records.h"

namespace records {
class RunRecorder;
}

class QFwUpdateThread;
class QStandardItem;
class QThread;
class qFormat_Disk;

class QFwUpdate : public QObject {
  Q_OBJECT
 public:
  explicit QFwUpdate(QObject* parent = nullptr);
  ~QFwUpdate() override;

  // How long workers wait for a restarted bridge (30 s by default).
  void setRestartWaitSeconds(int seconds) { restart_wait_seconds = seconds; }
  // Records each production run from now on: the run (station and
  // operator from `base`) and every device. Null: no records.
  void setRecorder(std::shared_ptr<records::RunRecorder> recorder, const records::RunRecord& base);

 signals:
  void send_qfwupdate_started();
  void Update_status(bool pass);
  void send_qfwupdate_finished();
  void Qidx_Flash_Info(QModelIndex CurrIdx, FLASH_INF FlashInf);
  void QuiryInfo_finished();
  void SEND_Device_Arrival(Dlist::DEVICE_INF dev);
  // A worker's change of a device table item; apply it in the model's thread.
  void Table_item_changed(QStandardItem* item, int role, QVariant value);
  // One device's outcome, after its flash information was read again.
  void Device_result(DeviceRunResult result);

 public slots:
  void Start_FwUpdate_Thread(Dlist::DLIST_SEL devs, QFwUpdateData fwdata);
  void Start_FormatDV_Thread(Dlist::DLIST_SEL devs, QString Partition_type, QString Format, QString Vol_Label);
  void Start_QuiryDVInf_Thread(Dlist::DLIST_SEL devlist);
  void Forward_Update_status(bool pass);
  void Collect_Update_Thread_finished();
  void Forward_Flash_Info(QModelIndex CurrIdx, FLASH_INF FlashInf);
  void Collect_Quiry_Thread_finished();
  void RECEIVE_Device_Arrival(Dlist::DEVICE_INF dev);
  // Ends the run under way early: each device finishes the step it is in,
  // its remaining steps and the devices not yet started end as FAIL
  // "cancelled"; the end is announced as usual once every worker is done.
  void Cancel_FwUpdate();

 private:
  void deleteUpdateWorkers();
  void deleteFormatObjects();
  void deleteQueryWorkers();

  int32_t worker_count = 0;
  int32_t finished_count = 0;
  QVector<QThread*> query_workers;
  QVector<qFormat_Disk*> format_objects;
  QVector<QFwUpdateThread*> update_workers;
  int restart_wait_seconds = 30;
  std::shared_ptr<records::RunRecorder> recorder_;
  records::RunRecord run_base;
};
