// The device query: everything the program shows about one bridge (name,
// chip model, firmware, boot mode, link speed, force-USB2 flag, decoded
// configuration page, volume facts) gathered into one FLASH_INF. Runs as a
// thread of its own (run) or synchronously on the caller's (query_device).
#pragma once

#include <QModelIndex>
#include <QThread>
#include <QString>
#include <cstdint>
#include <string>

#include "qtbridge/disklist.h"
#include "qtbridge/flashinf.h"

class qQuiry_device : public QThread {
  Q_OBJECT

 public:
  explicit qQuiry_device(QObject* parent = nullptr);
  ~qQuiry_device() override;

  // The record to query; not owned, set before the thread starts.
  Dlist::DEVICE_INF* device = nullptr;

  // Fills `FlashInf` from the already opened `device`: 0, -1 when it is not
  // open, or the status of the step that failed (the fields read so far
  // stay).
  int32_t Quiry_Flash_Info(FLASH_INF& FlashInf);
  // Opens `dev`, reads it with Quiry_Flash_Info, adds the volume facts and
  // closes it. A device that cannot be opened (its lock held past the wait,
  // or the open fails) gives only the volume facts.
  void query_device(Dlist::DEVICE_INF* dev, FLASH_INF& FlashInf);

 signals:
  void Send_FlashInfo(QModelIndex CurrIdx, FLASH_INF FlashInf);

 protected:
  void run() override;

 private:
  struct VolumeFacts {
    std::string letter;
    QString label, fileSystem, partitionStyle;
  };
  VolumeFacts read_volume_facts() const;
};
