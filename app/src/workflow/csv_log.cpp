// The production log: one CSV file per device, named after the serial the
// run wrote onto its page; a device given none gets a name of its own.
#include <QDate>
#include <QDateTime>

#include "bridge/log.h"
#include "bridge/sptiupdate_p.h"
#include "qcsv.h"
#include "qfwupdatethread.h"

namespace {

struct ColumnDef {
  const char* header;
  uint32_t step;  // 0: always enabled
};

const ColumnDef kColumns[] = {
    {"Date", 0},
    {"Product", 0},
    {"Serial Number", 0},
    {"Read Device FW Version", 0},
    {"MP Write FW Version", 0},
    {"FW Update Result", kStepFw},
    {"PG Result", kStepPg},
    {"Burn CDROM Result", kStepIso},
    {"Disk Format Result", kStepFormat},
    {"Preload Result", kStepPreload},
    {"Write MBR Result", kStepMbr},
};

QString versionText(const FwVersionRecord& v) { return QString("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch); }

// A serial number names a file inside the log folder, never a path: the
// characters that would leave the folder become '_'.
QString csvFileName(const QString& serial) {
  QString name = serial;
  for (QChar& c : name) {
    if (c == '/' || c == '\\' || c.unicode() == 0) c = '_';
  }
  return name + ".csv";
}

constexpr int kMaxNameTries = 100;

// A log name for a device this run gave no serial: the chip's IC id (its
// track id when the eFuse holds none) and the time to the millisecond. It
// cannot be any serial's name, and the file is only ever created new.
QString noSerialName(const Dlist::DEVICE_INF& dev, int attempt) {
  const uint32_t ic = dev.userDataNumber(Dlist::KEY_IC_UUID, 0xFFFFFFFFu);
  const QString id = ic != 0xFFFFFFFFu ? QString("ic-%1").arg(ic, 8, 16, QChar('0'))
                                       : QString("track-%1").arg(dev.userDataNumber(Dlist::KEY_TRACK_ID), 8, 16,
                                                                 QChar('0'));
  QString name = "no-serial_" + id + "_" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
  if (attempt > 0) name += QString("_%1").arg(attempt + 1);
  return name + ".csv";
}

}  // namespace

void QFwUpdateThread::Prepare_csv_row() {
  const uint32_t steps = fwdata.settings.steps();
  QList<CsvColumn> columns;
  for (int i = 0; i < 11; ++i) {
    CsvColumn column;
    column.number = i;
    column.header = kColumns[i].header;
    column.enabled = kColumns[i].step == 0 || (steps & kColumns[i].step);
    if (i == 3 || i == 4) column.value = "0";
    columns.push_back(column);
  }
  if (!(steps & kStepFw)) columns[3].value = QString::fromStdString(fw_before);
  fwdata.csv_columns = columns;
}

QString QFwUpdateThread::Write_csv_row(const QString& serial) {
  QList<CsvColumn>& columns = fwdata.csv_columns;
  if (columns.size() != 11) return {};
  const uint32_t steps = fwdata.settings.steps();
  columns[0].value = QDate::currentDate().toString("M/d/yyyy");
  columns[1].value = fwdata.panel.product;
  columns[2].value = serial;
  FwVersionRecord image;
  const bool read = (steps & kStepFw) &&
                    SptiUpdate_p::get_fw_ver_from_bin(fwdata.settings.FwFlashBinSel.toStdString(), &image) == 0;
  columns[4].value = (steps & kStepFw) ? (read ? versionText(image) : QString()) : QString("0");
  for (int i = 5; i < 11; ++i) columns[i].value = (fwdata.done_steps & kColumns[i].step) ? "Pass" : "Fail";
  QStringList headers;
  QStringList values;
  for (const CsvColumn& column : columns) {
    if (!column.enabled) continue;
    headers << column.header;
    values << column.value;
  }
  QCSV csv;
  QString name;
  int status = -1;
  if (!page_serial.isEmpty()) {
    // The serial this device was given names its log; a later run on the
    // same serial replaces it.
    name = csvFileName(page_serial);
    status = csv.write_raw({headers, values}, name, "csv_log");
  } else {
    csv.exclusive = true;
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
      name = noSerialName(*current, attempt);
      status = csv.write_raw({headers, values}, name, "csv_log");
      if (status == 0 || !csv.lastFailedAsExisting()) break;
    }
  }
  if (status == 0) return {};
  const QString warning = QString("CSV log csv_log/%1 not written: %2").arg(name, csv.lastError());
  BL_LOG(LOG_WARNING, "%s: %s", devicePath().toUtf8().constData(), warning.toUtf8().constData());
  return warning;
}
