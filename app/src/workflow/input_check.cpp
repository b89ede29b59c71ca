// Before anything is written to a device: every file of the selected steps
// is there and sound, and fits this bridge.
#include <QFileInfo>

#include "bridge/boot_mode.h"
#include "bridge/fw_image_check.h"
#include "bridge/image_fit.h"
#include "bridge/pg_p.h"
#include "bridge/sptiupdate_p.h"
#include "platform/disk_format.h"
#include "qfwupdatethread.h"

namespace {

// Empty when `image` is a sound image of `target` kind that fits `dev`.
QString checkImage(dHandle& dev, const QString& image, int32_t target, const char* what) {
  const std::string path = image.toStdString();
  if (image.isEmpty()) return QString("no %1 image selected").arg(what);
  if (!QFileInfo(image).isFile()) return image + ": cannot read the " + what + " image";
  uint8_t block[2048];
  if (SptiUpdate_p::get_fwsig_from_bin(path, block, sizeof block, true) != 0) {
    return image + ": the " + what + " image's signature or CRC check failed";
  }
  int32_t imageTarget = BOOT_UNKNOWN;
  std::string error;
  if (!checkImageFitsBridge(dev, path, &imageTarget, &error) || !checkImageFitsFlash(dev, path, &error)) {
    return QString::fromStdString(error);
  }
  if (imageTarget != target) return image + ": not a " + what + " image";
  return QString();
}

QString checkFile(const QString& path, const char* what) {
  if (path.isEmpty()) return QString("no %1 selected").arg(what);
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return path + ": cannot read the " + what;
  return QString();
}

}  // namespace

QString QFwUpdateThread::checkInputs() {
  const ToolSettingsData& s = fwdata.settings;
  const uint32_t steps = s.steps();
  QString problem;
  if (steps & kStepFw) {
    Dlist::DEVICE_INF& dev = current->open_fd();
    if (dev.is_invalid()) return devicePath() + ": Open failed.";
    if (s.golden() && !fwdata.golden_ready) problem = checkImage(dev, s.FwGoldenBinSel, BOOT_GOLDEN, "golden");
    if (problem.isEmpty()) problem = checkImage(dev, s.FwFlashBinSel, BOOT_FLASH, "normal");
    current->close_fd();
    if (!problem.isEmpty()) return "firmware update: " + problem;
  }
  if (steps & kStepPg) {
    problem = checkFile(s.CfgSel, "configuration file");
    if (problem.isEmpty() && PG_p().PGParam_Read(s.CfgSel.toStdString(), 0, 0, 0) != 0) {
      problem = s.CfgSel + ": the configuration file cannot be read";
    }
    if (!problem.isEmpty()) return "configuration page: " + problem;
  }
  if (steps & kStepIso) {
    problem = checkFile(s.IsoSel, "CD-ROM image");
    if (problem.isEmpty() && !fwdata.panel.has_cdrom_cfg) {
      problem = s.CfgSel + ": Configure doesn't contain \"CDROM_CFG\" info.";
    }
    if (!problem.isEmpty()) return "CD-ROM image: " + problem;
  }
  if (steps & kStepFormat) {
    platform::PartitionStyle style;
    platform::FileSystem fs;
    if (!platform::parsePartitionStyle(s.DiskPartition.toStdString(), &style)) {
      return "disk format: unknown partition style \"" + s.DiskPartition + "\"";
    }
    if (!platform::parseFileSystem(s.DiskFormat.toStdString(), &fs)) {
      return "disk format: unknown file system \"" + s.DiskFormat + "\"";
    }
    const std::string why = platform::labelProblem(fs, s.DiskVolLabel.toStdString());
    if (!why.empty()) return "disk format: label \"" + s.DiskVolLabel + "\" refused: " + QString::fromStdString(why);
  }
  if (steps & kStepMbr) {
    problem = checkFile(s.ImgSel, "disk image");
    if (problem.isEmpty() && QFileInfo(s.ImgSel).size() == 0) problem = s.ImgSel + ": the disk image is empty";
    if (!problem.isEmpty()) return "disk image (MBR): " + problem;
  }
  if ((steps & kStepPreload) && s.PreloadSel.isEmpty()) return "preload files: no preload folder selected";
  if ((steps & kStepPreload) && !QFileInfo(s.PreloadSel).isDir()) {
    return "preload files: " + s.PreloadSel + ": the preload folder is missing";
  }
  return QString();
}
