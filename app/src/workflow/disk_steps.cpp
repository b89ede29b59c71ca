// The disk preparation steps of the update worker: the Opal shadow clean,
// the CD-ROM image in flash, the disk image through the MBR shadow and the
// preload files.
#include <QFileInfo>
#include <fstream>

#include "bridge/flash_product_table.h"
#include "bridge/fw_image_check.h"
#include "bridge/log.h"
#include "bridge/sptiupdate.h"
#include "bridge/sptiupdate_p.h"
#include "qtbridge/enum_usb_common.h"
#include "opal/mbr_image_write.h"
#include "opal/opal_sed.h"
#include "platform/host.h"
#include "preload_tree.h"
#include "protocol/vendor_protocol.h"
#include "qfwupdatethread.h"

namespace {

// Both ranges exclude their end, so an image ending at 0x2000 does not overlap a region starting
// there. The region's end is added in 64 bits so that it cannot wrap, and an empty region overlaps
// nothing.
bool overlaps(uint64_t start, uint64_t end, const ImageRegion& region) {
  return region.len > 0 && start < uint64_t{region.flash} + region.len && region.flash < end;
}

}  // namespace

int32_t QFwUpdateThread::clean_mbr(bool* changed) {
  *changed = false;
  Dlist::DEVICE_INF& dev = current->open_fd();
  if (dev.is_invalid()) {
    step_error = devicePath() + ": Open failed.";
    return -1;
  }
  OpalSed opal;
  const int32_t status = clean_mbr_if_enabled(opal, dev, changed);
  // Closed before the status is looked at, so success and failure both release the device; only a
  // failed open returns without this call.
  current->close_fd();
  if (status != 0) step_error = devicePath() + QString(": the Opal shadow clean failed (status %1)").arg(status);
  return status;
}

// Each failed check throws its text to the one handler at the end, which closes the device and
// records the reason. The configuration, the size and the firmware ranges are all checked before
// the first write, so a refusal there leaves the flash as it was.
int32_t QFwUpdateThread::Burn_iso() {
  const std::string iso = fwdata.settings.IsoSel.toStdString();
  Dlist::DEVICE_INF& dev = current->open_fd();
  std::string failure;
  try {
    if (dev.is_invalid()) throw std::string("Invalid dHandle.");
    if (!fwdata.panel.has_cdrom_cfg) throw std::string("Configure doesn't contain \"CDROM_CFG\" info.");
    const uint32_t address = fwdata.panel.cdromFlashAddress();
    SptiUpdate update;
    update.set_rewrite_all(fwdata.settings.rewriteAll());
    if (update.set_raw_image(iso, address) != 0) throw iso + ": Unable to open iso for read.";
    const int64_t sizeKB = update.read_flash_id(dev, [](const uint8_t id[4]) {
      return int64_t{Flash::FLASH_PRODUCT_TABLE().get_flash_size_kB(id, 4)};
    });
    if (sizeKB < 0) throw std::string("Get flash ID failed.");
    const int64_t length = get_bin_size(iso);
    if (length < 0) throw iso + ": Unable to open iso for read.";
    const uint64_t flashSize = static_cast<uint64_t>(sizeKB) * 1024;
    // Computed in 64 bits so that a high address plus the length cannot wrap past the size check.
    // An image of 1000000 bytes at 0x80000 ends at 1524288 and is refused on a flash of 1024 kB,
    // which holds 1048576.
    const uint64_t end = uint64_t{address} + static_cast<uint64_t>(length);
    if (sizeKB == 0 || end > flashSize) {
      throw "flash size: " + std::to_string(sizeKB) + " kBytes. " + iso + " (" +
          std::to_string(length) + " bytes at 0x" + QString::number(address, 16).toStdString() +
          ") does not fit.";
    }
    // The normal firmware's flash range, from the image this run writes or
    // else from the boot block the bridge holds now, must stay untouched.
    FwSignature normal;
    const std::string fw = fwdata.settings.FwFlashBinSel.toStdString();
    bool known = !fw.empty() && SptiUpdate_p::get_fwsig_from_bin(fw, normal.bytes.data(), 2048, false) == 0;
    if (!known) {
      // The bridge is read only when no firmware file is selected or its signature cannot be read.
      // What it returns counts only if its boot target is BOOT_FLASH.
      known = SptiUsb_p().read_mem(dev, protocol::kParamWindow, normal.bytes.data(), 2048) == 0 &&
              fwsig_boot_target(normal) == BOOT_FLASH;
    }
    if (known && (overlaps(address, end, normal.region_a()) || overlaps(address, end, normal.region_b()))) {
      throw iso + ": the CD-ROM image at 0x" + QString::number(address, 16).toStdString() +
          " would overwrite the firmware in flash.";
    }
    uint32_t transfer = 0;
    if (const int32_t s = update.get_fw_max_bufSize(dev, &transfer); s != 0) {
      throw "Get max bufsize failed. " + std::to_string(s);
    }
    std::ifstream file(iso, std::ios::binary);
    if (!file) throw iso + ": Unable to open iso for read.";
    // The buffer has the device's transfer size, the same limit that next_chunk and write_flash
    // are given.
    std::vector<uint8_t> buffer(transfer);
    for (uint32_t offset = 0; offset < length;) {
      const uint32_t piece = update.next_chunk(offset, static_cast<uint32_t>(length), transfer, false, false);
      // The offset grows only by the piece, so a piece of 0 would keep the loop from ending.
      if (piece == 0) throw std::string("img file read error");
      if (!file.read(reinterpret_cast<char*>(buffer.data()), piece)) throw iso + ": img file read error";
      // The offset counts from the start of the image; the flash address was handed over with
      // set_raw_image.
      if (update.write_flash(dev, offset, buffer.data(), piece, transfer, 3) != 0) {
        throw std::string("Exceed write retry times.");
      }
      // Progress and offset move only after a successful write, so a failed piece is not counted.
      advanceProgress(piece);
      offset += piece;
    }
  } catch (const std::string& text) {
    failure = text;
  }
  // The throw for a failed open also lands here, and then there is nothing to close.
  if (!dev.is_invalid()) current->close_fd();
  if (!failure.empty()) {
    step_error = devicePath() + ": " + QString::fromStdString(failure);
    BL_LOG(LOG_CRITICAL, "Img burn failed. %s", failure.c_str());
    return -1;
  }
  return 0;
}

int32_t QFwUpdateThread::Write_mbr() {
  Dlist::DEVICE_INF& dev = current->open_fd();
  // Text and status start out as the failed open's result, so the shared error path below reports
  // it without a branch of its own.
  std::string error = "Invalid dHandle.";
  int32_t status = -1;
  if (!dev.is_invalid()) {
    uint64_t reported = 0;
    status = write_mbr_image(
        dev, fwdata.settings.ImgSel.toStdString(),
        [this, &reported](uint64_t written, uint64_t) {
          // The callback receives the running total while advanceProgress takes a step, so the
          // last total is subtracted: totals of 100 and then 250 advance by 100 and 150.
          // `reported` is captured by reference to last from one call to the next.
          advanceProgress(static_cast<int64_t>(written - reported));
          reported = written;
        },
        &error);
    current->close_fd();
  }
  if (status != 0) {
    step_error = devicePath() + ": " + QString::fromStdString(error);
    BL_LOG(LOG_CRITICAL, "Update mbr failed. %s", error.c_str());
    return -1;
  }
  return 0;
}

int32_t QFwUpdateThread::Write_preload_files() {
  // Only the mount point the OS layer reports for this device's own volume
  // (on its disk, also when the bridge is listed by its CD-ROM); never a
  // folder of the working directory.
  std::string letter;
  const QString root = getVolumeLetter(bridgeDiskPath(*current), &letter)
                           ? QString::fromStdString(letter) : QString();
  // The outcome hangs on this text alone: empty at the end means success, so every failing branch
  // has to fill it.
  QString failure;
  platform::VolumeControl& volumes = platform::host().volumeControl();
  // The root must be an existing folder before anything is copied; without a mount point the
  // message names the device's volume instead.
  if (root.isEmpty() || !QFileInfo(root).isDir()) {
    failure = QString("%1 does not exists.").arg(root.isEmpty() ? devicePath() + " volume" : root);
  } else if (copyPreloadTree(PreloadTree(fwdata.settings.PreloadSel), root, &volumes, [this] { advanceProgress(1); },
                             &failure) == 0) {
    // The device counts as passed only once the files are on the medium:
    // flushed, and unmounted when this program mounted the volume.
    std::string why;
    bool unmounted = false;
    // The order matters: flush comes first, and if it fails, release is not called. Either call
    // leaves its reason in `why`.
    if (volumes.flush(letter, &why) != 0 || volumes.release(letter, &unmounted, &why) != 0) {
      failure = QString::fromStdString(why);
    } else if (unmounted) {
      BL_LOG(LOG_DEBUG, "Unmounted %s.", letter.c_str());
    }
  }
  if (!failure.isEmpty()) {
    step_error = devicePath() + ": " + failure;
    BL_LOG(LOG_CRITICAL, "Write preload files failed. %s", failure.toUtf8().constData());
    return -1;
  }
  return 0;
}
