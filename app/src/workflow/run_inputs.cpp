/*
 * Checks whether the files and disk settings of the selected steps are usable, without being given
 * a device. runInputProblem() walks a table of steps, calls the helper of each selected one and
 * returns the first problem with the step's name in front. An empty string means no problem, in
 * the helpers as well as in the final result.
 */
#include "run_inputs.h"

#include <QFileInfo>
#include <functional>

#include "bridge/pg.h"
#include "bridge/pg_p.h"
#include "bridge/sptiupdate_p.h"
#include "platform/disk_format.h"

namespace {

// `what` completes the message: "disk image" gives "no disk image selected". A folder is refused
// as unreadable, since isFile() is false for it.
QString checkFile(const QString& path, const char* what) {
  if (path.isEmpty()) return QString("no %1 selected").arg(what);
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return path + ": cannot read the " + what;
  return QString();
}

// The image itself: there, readable, and its signature and CRC sound.
// Whether it fits a bridge is checked with the bridge.
QString checkImageFile(const QString& image, const char* what) {
  if (image.isEmpty()) return QString("no %1 image selected").arg(what);
  if (!QFileInfo(image).isFile()) return image + ": cannot read the " + what + " image";
  uint8_t block[2048];
  // Only the status matters here; the block is a buffer the call needs and is then dropped.
  if (SptiUpdate_p::get_fwsig_from_bin(image.toStdString(), block, sizeof block, true) != 0) {
    return image + ": the " + what + " image's signature or CRC check failed";
  }
  return QString();
}

QString firmwareProblem(const ToolSettingsData& s, bool goldenNeeded) {
  QString problem;
  // The golden image is looked at only when it will be written, so a bad golden path does not stop
  // other runs.
  if (goldenNeeded) problem = checkImageFile(s.FwGoldenBinSel, "golden");
  if (problem.isEmpty()) problem = checkImageFile(s.FwFlashBinSel, "normal");
  return problem;
}

// The file is read and its values checked as the page step will use them
// (with the normal image's version, and the serial advanced or not).
QString pageProblem(const ToolSettingsData& s) {
  QString problem = checkFile(s.CfgSel, "configuration file");
  const std::string cfg = s.CfgSel.toStdString();
  // The file is parsed only after the plain file check passed, which keeps the more exact message
  // for a missing file.
  if (problem.isEmpty() && PG_p().PGParam_Read(cfg, 0, 0, 0) != 0) {
    problem = s.CfgSel + ": the configuration file cannot be read";
  }
  if (!problem.isEmpty()) return problem;
  FwVersionRecord version;
  if (!s.FwFlashBinSel.isEmpty()) (void)SptiUpdate_p::get_fw_ver_from_bin(s.FwFlashBinSel.toStdString(), &version);
  return QString::fromStdString(
      PG().check_cfg(cfg, version.major, version.minor, version.patch, s.PGSettings & kPgIncrementSerial));
}

QString formatProblem(const ToolSettingsData& s) {
  platform::PartitionStyle style;
  platform::FileSystem fs;
  if (!platform::parsePartitionStyle(s.DiskPartition.toStdString(), &style)) {
    return "unknown partition style \"" + s.DiskPartition + "\"";
  }
  if (!platform::parseFileSystem(s.DiskFormat.toStdString(), &fs)) {
    return "unknown file system \"" + s.DiskFormat + "\"";
  }
  // The label is checked last because the rules for it depend on the parsed file system.
  const std::string why = platform::labelProblem(fs, s.DiskVolLabel.toStdString());
  if (!why.empty()) return "label \"" + s.DiskVolLabel + "\" refused: " + QString::fromStdString(why);
  return QString();
}

QString isoProblem(const QFwUpdateData& data) {
  const ToolSettingsData& s = data.settings;
  QString problem = checkFile(s.IsoSel, "CD-ROM image");
  // The image's flash address comes from these configuration bytes, so the message names the
  // configuration file and not the image.
  if (problem.isEmpty() && !data.panel.has_cdrom_cfg) {
    problem = s.CfgSel + ": Configure doesn't contain \"CDROM_CFG\" info.";
  }
  return problem;
}

QString diskImageProblem(const ToolSettingsData& s) {
  QString problem = checkFile(s.ImgSel, "disk image");
  // An empty file is readable and passes checkFile(), hence the separate test.
  if (problem.isEmpty() && QFileInfo(s.ImgSel).size() == 0) problem = s.ImgSel + ": the disk image is empty";
  return problem;
}

QString preloadProblem(const ToolSettingsData& s) {
  if (s.PreloadSel.isEmpty()) return "no preload folder selected";
  // Only the folder's existence is tested; an empty folder passes.
  if (!QFileInfo(s.PreloadSel).isDir()) return s.PreloadSel + ": the preload folder is missing";
  return QString();
}

}  // namespace

QString runInputProblem(const QFwUpdateData& data, bool goldenNeeded) {
  const ToolSettingsData& s = data.settings;
  const uint32_t steps = s.steps();
  // The steps in their run order, so the first problem named is the one
  // the run would meet first.
  const struct {
    uint32_t step;
    const char* name;
    // Called only for a selected step, so files of the other steps are not opened.
    std::function<QString()> problem;
  } checks[] = {
      {kStepFw, "firmware update", [&] { return firmwareProblem(s, goldenNeeded); }},
      {kStepPg, "configuration page", [&] { return pageProblem(s); }},
      {kStepIso, "CD-ROM image", [&] { return isoProblem(data); }},
      {kStepFormat, "disk format", [&] { return formatProblem(s); }},
      {kStepMbr, "disk image (MBR)", [&] { return diskImageProblem(s); }},
      {kStepPreload, "preload files", [&] { return preloadProblem(s); }},
  };
  for (const auto& check : checks) {
    // With steps 0x09, only the firmware and disk format checks run, in that order.
    if (!(steps & check.step)) continue;
    const QString problem = check.problem();
    // Both texts are filled in by one arg() call, so a "%1" inside a file path is left as it is.
    if (!problem.isEmpty()) return QString("%1: %2").arg(check.name, problem);
  }
  return QString();
}
