// Before anything is written to a device: every file of the selected steps
// is there and sound, and the firmware images fit this bridge.
#include "bridge/boot_mode.h"
#include "bridge/image_fit.h"
#include "qfwupdatethread.h"
#include "run_inputs.h"

namespace {

// Empty when `image` (already found sound) is of `target` kind and fits `dev`.
QString checkImageFits(dHandle& dev, const QString& image, int32_t target, const char* what) {
  const std::string path = image.toStdString();
  int32_t imageTarget = BOOT_UNKNOWN;
  std::string error;
  if (!checkImageFitsBridge(dev, path, &imageTarget, &error) || !checkImageFitsFlash(dev, path, &error)) {
    return QString::fromStdString(error);
  }
  if (imageTarget != target) return image + ": not a " + what + " image";
  return QString();
}

}  // namespace

QString QFwUpdateThread::checkInputs() {
  const ToolSettingsData& s = fwdata.settings;
  const bool goldenNeeded = s.golden() && !fwdata.golden_ready;
  const QString problem = runInputProblem(fwdata, goldenNeeded);
  if (!problem.isEmpty() || !(s.steps() & kStepFw)) return problem;
  Dlist::DEVICE_INF& dev = current->open_fd();
  if (dev.is_invalid()) return devicePath() + ": Open failed.";
  QString fit;
  if (goldenNeeded) fit = checkImageFits(dev, s.FwGoldenBinSel, BOOT_GOLDEN, "golden");
  if (fit.isEmpty()) fit = checkImageFits(dev, s.FwFlashBinSel, BOOT_FLASH, "normal");
  current->close_fd();
  return fit.isEmpty() ? fit : "firmware update: " + fit;
}
