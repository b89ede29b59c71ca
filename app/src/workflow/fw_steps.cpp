// The firmware and configuration page steps of the update worker.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "bridge/boot_mode.h"
#include "bridge/fw_signature.h"
#include "bridge/image_regions.h"
#include "bridge/log.h"
#include "records/run_recorder.h"
#include "bridge/pg.h"
#include "bridge/pg_page_decoder.h"
#include "bridge/spti_periph.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "preload_tree.h"
#include "qfwupdatethread.h"

namespace {

// Serial numbers are read, advanced and written back one device at a time.
std::mutex& pgLock() {
  static std::mutex lock;
  return lock;
}

int64_t fileSize(const QString& path) {
  const QFileInfo info(path);
  return path.isEmpty() || !info.isFile() ? 0 : static_cast<uint32_t>(info.size());
}

QByteArray utf8(const QString& text) { return text.toUtf8(); }

// The bytes the firmware step writes of `image`: its regions are written
// from the end of the file down to the lowest region's start, and the
// bytes before that (often the signature block) are not. An image whose
// signature block cannot be read counts its size: the step refuses it
// before writing anything.
int64_t imageWorkBytes(const QString& image) {
  const int64_t size = fileSize(image);
  FwSignature sig;
  QFile file(image);
  if (size < static_cast<int64_t>(sig.bytes.size()) || !file.open(QIODevice::ReadOnly) ||
      file.read(reinterpret_cast<char*>(sig.bytes.data()), sig.bytes.size()) != static_cast<qint64>(sig.bytes.size())) {
    return size;
  }
  return static_cast<int64_t>(imageBytesWritten(sig, static_cast<uint32_t>(size)));
}

}  // namespace

int32_t QFwUpdateThread::golden_isReady() {
  const ToolSettingsData& s = fwdata.settings;
  fwdata.golden_ready = false;
  if (s.golden()) {
    Dlist::DEVICE_INF& dev = current->open_fd();
    if (dev.is_invalid()) {
      BL_LOG(LOG_CRITICAL, "%s", "Open device failed.");
    } else {
      int32_t mode = BOOT_UNKNOWN;
      if (SptiUsb_p().get_boot(dev, &mode) != 0) {
        BL_LOG(LOG_CRITICAL, "%s", "Get boot failed");
      } else {
        fwdata.golden_ready = mode == BOOT_GOLDEN || s.FwGoldenBinSel.isEmpty();
      }
      current->close_fd();
    }
  }
  const uint32_t steps = s.steps();
  int64_t amount = 0;
  if (steps & kStepFw) {
    amount += imageWorkBytes(s.FwFlashBinSel);
    if (s.golden() && !fwdata.golden_ready) amount += imageWorkBytes(s.FwGoldenBinSel);
  }
  if (steps & kStepPg) amount += 1;
  if (steps & kStepIso) amount += fileSize(s.IsoSel);
  if (steps & kStepFormat) amount += 1;
  if (steps & kStepMbr) amount += fileSize(s.ImgSel);
  if (steps & kStepPreload) amount += PreloadTree(s.PreloadSel).entries().size();
  return static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX));
}

int32_t QFwUpdateThread::currentBootMode() {
  Dlist::DEVICE_INF& dev = current->open_fd();
  if (dev.is_invalid()) return BOOT_UNKNOWN;
  int32_t mode = BOOT_UNKNOWN;
  (void)SptiUsb_p().get_boot(dev, &mode);
  current->close_fd();
  return mode;
}

int32_t QFwUpdateThread::Change_Boot(int32_t target, const QString& image, bool force, uint8_t forceDisk) {
  if (target == BOOT_FLASH && new_image_unbooted) force = true;
  if (!force && currentBootMode() == target) return 0;
  const char* failure = nullptr;
  Dlist::DEVICE_INF& dev = current->open_fd();
  SptiUpdate_p update;
  if (dev.is_invalid()) {
    failure = "Open failed.";
  } else if (update.fw_write_unlock(dev) != 0) {
    failure = "Fw unlock failed.";
  } else if (update.set_dummy14_bit6(dev, forceDisk) != 0) {
    failure = "Force disk failed.";
  } else if (update.change_boot_to(dev, target, image.toStdString()) != 0) {
    failure = "Write change boot info failed.";
  }
  if (failure) {
    if (!dev.is_invalid()) current->close_fd();
    step_error = devicePath() + ": " + failure;
    BL_LOG(LOG_CRITICAL, "%s", failure);
    return -1;
  }
  // Armed before the restart goes out: a bridge that is back at once is seen.
  armWait();
  (void)update.fw_restart(dev, (fwdata.settings.PGSettings & kPgForceUsb2) ? 1 : 0, 0);
  current->close_fd();
  if (Wait_Boot_Ready(target, restart_wait_seconds) != 0) {
    BL_LOG(LOG_CRITICAL, "%s", "Wait boot ready failed.");
    return -1;
  }
  if (target == BOOT_FLASH) new_image_unbooted = false;
  return 0;
}

// While it waits, the device's row says so, with the seconds left, in
// place of a progress that does not move.
int32_t QFwUpdateThread::Wait_Boot_Ready(int32_t target, int seconds) {
  wait_deadline = QDeadlineTimer(qint64(seconds) * 1000);
  showBridgeWait(true);
  if (wait_tick) wait_tick->start();
  const int32_t status = waitBootReady(target, seconds);
  if (wait_tick) wait_tick->stop();
  showBridgeWait(false);
  return status;
}

int32_t QFwUpdateThread::waitBootReady(int32_t target, int seconds) {
  if (!waiting) armWait();
  const auto waitForArrival = [this](int ms) {
    if (!arrived && wait_loop && wait_timer && ms > 0) {
      wait_timer->start(ms);
      wait_loop->exec();
      wait_timer->stop();
    }
    waiting = false;
  };
  QElapsedTimer clock;
  clock.start();
  waitForArrival(seconds * 1000);
  QString failure;
  if (timed_out) {
    failure = QString("Device %1 connect timeout: the bridge did not come back within %2 s of its restart.")
                  .arg(devicePath())
                  .arg(seconds);
  } else {
    int32_t mode = currentBootMode();
    if (mode != target) {
      // The arrival may be a late one of the restart before (its second
      // interface), seen before this restart took the bridge away; or the
      // bridge could not be read yet. Wait a little for another arrival,
      // then read the mode once more.
      armWait();
      waitForArrival(std::min<qint64>(kSecondLookMs, seconds * 1000 - clock.elapsed()));
      mode = currentBootMode();
    }
    if (mode == target) {
      if (cmd_write_unlock() == 0) {
        BL_LOG(LOG_DEBUG, "%s", "Device connect back, diskready.");
        return 0;
      }
      failure = devicePath() + ": Write unlock fail.";
    } else {
      failure = devicePath() + ": Not target boot mode.";
    }
  }
  step_error = failure;
  BL_LOG(LOG_CRITICAL, "%s", utf8(failure).constData());
  return -1;
}

int32_t QFwUpdateThread::cmd_write_unlock() {
  Dlist::DEVICE_INF& dev = current->open_fd();
  if (dev.is_invalid()) return -1;
  const int32_t status = SptiUsb_p().fw_write_unlock(dev);
  if (status != 0) BL_LOG(LOG_CRITICAL, "%s", "Command write unlock failed.");
  current->close_fd();
  return status;
}

int32_t QFwUpdateThread::Update_binary(const QString& image) {
  Dlist::DEVICE_INF& dev = current->open_fd();
  std::string error = "Invalid dHandle.";
  int32_t status = -1;
  if (!dev.is_invalid()) {
    SptiUpdate update;
    update.set_rewrite_all(fwdata.settings.rewriteAll());
    uint64_t reported = 0;
    // The library checks the image (signature, CRC, layout) before writing
    // anything and keeps the configuration page.
    status = update.write_fw_image(
        dev, image.toStdString(),
        [this, &reported](uint64_t done, uint64_t) {
          advanceProgress(static_cast<int64_t>(done - reported));
          reported = done;
        },
        &error);
    current->close_fd();
  }
  if (status != 0) {
    step_error = devicePath() + ": " + QString::fromStdString(error);
    BL_LOG(LOG_CRITICAL, "FwUpdate fail! %s", error.c_str());
    return -1;
  }
  return 0;
}

bool QFwUpdateThread::imageRunsAlready(const QString& image, const QString& golden) {
  Dlist::DEVICE_INF& dev = current->open_fd();
  if (dev.is_invalid()) return false;
  uint64_t bytes = 0, goldenBytes = 0;
  const bool runs = SptiUpdate().runs_fw_image(dev, image.toStdString(), &bytes) &&
                    (golden.isEmpty() || SptiUpdate().holds_fw_image(dev, golden.toStdString(), &goldenBytes));
  current->close_fd();
  if (!runs) return false;
  BL_LOG(LOG_DEBUG, "%s already runs %s from its flash%s: nothing written, no restart.",
         devicePath().toStdString().c_str(), image.toStdString().c_str(),
         golden.isEmpty() ? "" : " and holds the golden image");
  advanceProgress(static_cast<int64_t>(bytes + goldenBytes));
  return true;
}

int32_t QFwUpdateThread::advanceSerial(PG& pg, QString* failure) {
  const QString& cfg = fwdata.settings.CfgSel;
  if (!fwdata.serial_from_records) {
    const int32_t status = pg.write_inc_serial_str(cfg.toStdString(), 1);
    if (status != 0) *failure = QString("[ERROR]Write configure inc serial failed. %1 (%2)").arg(status).arg(cfg);
    return status;
  }
  // The number comes from the line's counter; without it none is made up.
  std::string why = "no records database is open";
  int32_t status = -5;
  if (recorder_) {
    status = pg.write_drawn_serial_str(
        cfg.toStdString(),
        [this](const std::string& range, int64_t first, int64_t* value, std::string* error) {
          return recorder_->drawSerial(range, first, value, error);
        },
        &why);
  }
  if (status != 0) *failure = QString("[ERROR]No serial number drawn: %1 (%2)").arg(QString::fromStdString(why), cfg);
  return status;
}

int32_t QFwUpdateThread::Pg_update() {
  std::lock_guard<std::mutex> lock(pgLock());
  const ToolSettingsData& s = fwdata.settings;
  const std::string cfg = s.CfgSel.toStdString();
  Dlist::DEVICE_INF& dev = current->open_fd();
  FwVersionRecord version;
  if (!s.FwFlashBinSel.isEmpty()) (void)SptiUpdate_p::get_fw_ver_from_bin(s.FwFlashBinSel.toStdString(), &version);
  PG pg;
  QString failure;
  int32_t status = 0;
  const bool increment = s.PGSettings & kPgIncrementSerial;
  std::vector<uint8_t> page(2048, 0);
  // A value the page cannot carry as written fails the device before the
  // file's serial is advanced or anything reaches the device.
  const std::string problem = pg.check_cfg(cfg, version.major, version.minor, version.patch, increment);
  if (!problem.empty()) {
    status = -1;
    failure = QString::fromStdString(problem);
  // With the increment the page is encoded from the file as this device's
  // advance read and wrote it under the file's lock: reading the file again
  // could give another station's number, and one serial to two devices.
  } else if (increment && (status = advanceSerial(pg, &failure)) != 0) {
    // failure names the file, or the database the number was to come from
  } else if ((status = increment ? pg.encode_advanced_page(cfg, page.data(), 2048, version.major, version.minor, version.patch)
                                 : pg.PGParam_Encode_Buf(cfg, page.data(), 2048, version.major, version.minor,
                                                         version.patch)) != 0) {
    failure = QString("[ERROR]Read pg failed. %1 (%2)").arg(status).arg(s.CfgSel);
  } else {
    fwdata.panel.serial = QString::fromStdString(pg.get_serial_text());
    const QString serial = QString::fromStdString(pgPageSerial(page.data(), page.size()));
    if ((s.PGSettings & kPgBarcode) && serial.isEmpty()) {
      status = -1;
      failure = QString("[ERROR]No serial number scanned; the page is not written. (%1)").arg(s.CfgSel);
    } else if ((status = SptiUsb_p().write_conf_page(dev, page.data(), 2048)) != 0) {
      failure = "[ERROR]Write pg failed.";
    } else {
      page_serial = serial;
      std::string uuid;
      if ((s.PGSettings & kPgEfuseUuid) && (status = SptiPeriph().efuse_write_user_uuid(dev, &uuid)) != 0) {
        failure = QString("[ERROR]Write Efuse(UUID) Failed. %1").arg(status);
      }
      efuse_uuid = uuid;
    }
  }
  if (!dev.is_invalid()) current->close_fd();
  if (status != 0) {
    step_error = devicePath() + ": " + failure;
    BL_LOG(LOG_CRITICAL, "%s %s", current->userDataString(Dlist::KEY_DEVICE_PATH).c_str(), utf8(failure).constData());
    return status;
  }
  advanceProgress(1);
  return 0;
}
