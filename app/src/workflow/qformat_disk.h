// Partitions, formats and labels one device's disk through the OS layer.
// Usable from a worker (formatDevice) or on its own as a thread (run).
#pragma once

#include <QString>
#include <QThread>
#include <mutex>

#include "qtbridge/disklist.h"

class qFormat_Disk : public QThread {
  Q_OBJECT
 public:
  qFormat_Disk();
  ~qFormat_Disk() override;

  void setFormatJob(Dlist::DEVICE_INF* device, const QString& partition, const QString& format,
                    const QString& label);
  // Formats the disk of the job. 0; -1 for a record that is not a USB disk;
  // -2 for a read-only volume or a format that failed (*error, may be null,
  // names the disk and the step).
  int32_t Format_disk(QString* error = nullptr);
  // setFormatJob and Format_disk under the object's lock, so that workers
  // sharing the object never change a job another one is running.
  int32_t formatDevice(Dlist::DEVICE_INF* device, const QString& partition, const QString& format,
                       const QString& label, QString* error);
  bool isReadOnlyDisk(const QString& devicePath);

 signals:
  void send_qFormat_Disk_status(bool pass);

 protected:
  void run() override;

 private:
  int32_t formatLocked(QString* error);

  QString partition_;
  QString format_;
  QString label_;
  std::mutex lock_;
  Dlist::DEVICE_INF* device_ = nullptr;
};
