/*
 * Builds the records of a production run. runRecordOf describes the run once from its settings.
 * For each device, beginStep and endStep time the steps into step_records, and recordDevice copies
 * that list into the device's record with its identity and result. A step still open is not in the
 * list, so endStep has to come before recordDevice.
 */
#include "run_records.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>

#include "bridge/spti_usb_p.h"
#include "qfwupdatethread.h"
#include "qtbridge/flashinf.h"
#include "records/record_ids.h"
#include "records/run_recorder.h"

namespace {

struct StepName {
  uint32_t bit;
  const char* name;
};
const StepName kStepNames[] = {{kStepFw, "fw"},         {kStepPg, "pg"},   {kStepIso, "iso"},
                               {kStepFormat, "format"}, {kStepMbr, "mbr"}, {kStepPreload, "preload"}};

// Pads to eight digits, so 0xC84016 becomes "0x00C84016"; ten characters and the terminator fit in
// the buffer.
std::string hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The order is the table's, whatever the bit values: kStepIso | kStepFw gives "fw,iso". Bits
// missing from the table are dropped, and 0 gives an empty string.
std::string stepNames(uint32_t steps) {
  std::string text;
  for (const StepName& s : kStepNames) {
    if (steps & s.bit) text += (text.empty() ? "" : ",") + std::string(s.name);
  }
  return text;
}

// Inputs and preload counts are added to what the passed record holds, so it should come with
// those empty.
records::RunRecord runRecordOf(const QFwUpdateData& data, records::RunRecord run) {
  const ToolSettingsData& s = data.settings;
  const uint32_t steps = s.steps();
  run.id = records::newUuid();
  run.startedMs = nowMs();
  run.steps = stepNames(steps);
  run.mode = std::string(s.parallel() ? "parallel" : "serial") + (s.golden() ? "+golden" : "");
  // Hashes the file during this call, so the digest describes it as it is now, even if it changes
  // before a worker reads it.
  auto input = [&](bool selected, const char* role, const QString& path) {
    if (selected && !path.isEmpty()) {
      run.inputs.push_back({role, path.toStdString(), records::sha256OfFile(path.toStdString())});
    }
  };
  input(steps & kStepFw, "normal image", s.FwFlashBinSel);
  input((steps & kStepFw) && s.golden(), "golden image", s.FwGoldenBinSel);
  input(steps & kStepPg, "cfg", s.CfgSel);
  input(steps & kStepIso, "iso", s.IsoSel);
  input(steps & kStepMbr, "disk image", s.ImgSel);
  if ((steps & kStepPreload) && !s.PreloadSel.isEmpty()) {
    run.preloadFolder = QFileInfo(s.PreloadSel).fileName().toStdString();
    // Hidden files count too; symbolic links are neither counted nor followed.
    QDirIterator files(s.PreloadSel, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      files.next();
      ++run.preloadFiles;
      run.preloadBytes += files.fileInfo().size();
    }
  }
  return run;
}

// A step still open here never reported success, so it is recorded as failed before the new one
// starts.
void QFwUpdateThread::beginStep(const char* step) {
  endStep(false);
  open_step = step;
  step_started_ms = nowMs();
  step_started_progress = progress_value;
}

// Does nothing when no step is open, so a second call adds no second record. Progress is stored as
// a difference: begun at 40 and ended at 65 gives 25.
void QFwUpdateThread::endStep(bool ok) {
  if (open_step.empty()) return;
  step_records.push_back({open_step, ok, nowMs() - step_started_ms, progress_value - step_started_progress});
  open_step.clear();
}

QString QFwUpdateThread::recordDevice(const DeviceRunResult& result, const FLASH_INF& info, int64_t startedMs) {
  records::DeviceRecord d;
  d.id = records::newUuid();
  d.displayName = current->userDataString(Dlist::KEY_DEVICE_NAME);
  d.devicePath = result.devicePath.toStdString();
  d.usbPort = current->userDataString(Dlist::KEY_PARENT_INSTANCE_ID);
  d.chipModel = info.model_name == "n/a" ? std::string() : info.model_name;
  d.chipInterface = info.interface_name == "n/a" ? std::string() : info.interface_name;
  // The default doubles as the "no id" mark, so an IC id of 0 is still recorded, while a track id
  // of 0 is left out below.
  const uint32_t ic = current->userDataNumber(Dlist::KEY_IC_UUID, Dlist::kNoIcUuid);
  if (ic != Dlist::kNoIcUuid) d.icId = hex32(ic);
  if (const uint32_t track = current->userDataNumber(Dlist::KEY_TRACK_ID)) d.trackId = hex32(track);
  d.efuseUuid = efuse_uuid;
  d.fwBefore = fw_before;
  d.fwAfter = result.fwVersion.toStdString();
  d.serial = result.serial.toStdString();
  d.pass = result.pass;
  d.failedStep = result.step.toStdString();
  d.reason = result.reason.toStdString();
  d.startedMs = startedMs;
  d.endedMs = nowMs();
  d.steps = step_records;
  return QString::fromStdString(recorder_->recordDevice(std::move(d)));
}

// Gives an empty string when the device does not open or the query fails. The handle is closed
// only if it opened, and only after the query that needs it.
std::string QFwUpdateThread::readFwVersion() {
  Dlist::DEVICE_INF& dev = current->open_fd();
  FwVersionRecord version;
  const bool read = !dev.is_invalid() && SptiUsb_p().get_fw_ver(dev, &version) == 0;
  if (!dev.is_invalid()) current->close_fd();
  return read ? QString("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch).toStdString()
              : std::string();
}
