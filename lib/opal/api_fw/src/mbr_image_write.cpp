#include "opal/mbr_image_write.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridge/log.h"
#include "bridge/spti_usb_p.h"
#include "mbr_drive_state.h"
#include "opal/opal_sed.h"
#include "opal/opal_sed_p.h"
#include "protocol/opal_protocol.h"

namespace fs = std::filesystem;

namespace {

// What identifies the image file's content for the duration of a write.
struct FileStamp {
  uint64_t size = 0;
  fs::file_time_type modified;
};

bool stampOf(const std::string& path, FileStamp* stamp, std::error_code* ec) {
  stamp->size = fs::file_size(path, *ec);
  if (*ec) return false;
  stamp->modified = fs::last_write_time(path, *ec);
  return !*ec;
}

bool sameStamp(const std::string& path, const FileStamp& before) {
  std::error_code ec;
  FileStamp now;
  return stampOf(path, &now, &ec) && now.size == before.size && now.modified == before.modified;
}

int32_t failWith(std::string* error, int32_t status, const std::string& text) {
  *error = text;
  return status;
}

}  // namespace

int32_t clean_mbr_if_enabled(OpalSed& opal, dHandle& device, bool* changed) {
  *changed = false;
  bool enabled = false;
  bool msidOk = false;
  const int32_t status = opal.mbr_isEnabled(device, &enabled, &msidOk);
  if (status != 0 && status != kNoOpalDrive) return status;  // the MSID could not be read
  OpalSed_p& d = opal.d_func();
  if (status == 0 && !msidOk && d.msid_check_status() != d.last_method_status())
    return d.msid_check_status();  // the check failed in transport
  // A drive an MBR write left taken over (Locking SP active, the MSID still
  // the owner's PIN) is put back too, shadowing on or not.
  const bool takenOver = msidOk && (d.ssdinfo().discoveryFlags() & protocol::opal::flag::kLockingEnabled);
  if (status != 0 || !msidOk || (!enabled && !takenOver)) {
    BL_LOG(LOG_WARNING, "Disk not support opal or mbr is not enabled.");
    return 0;
  }
  const int32_t cleaned = opal.mbr_clean_with_msid(device);
  *changed = cleaned == 0;
  return cleaned;
}

namespace {

// Before the drive is taken over: it speaks Opal, has a shadow MBR and its
// MSID authenticates. 0, or the failure with *error.
int32_t checkDriveCanBeWritten(OpalSed& opal, dHandle& device, std::string* error) {
  bool enabled = false;
  bool msidOk = false;
  const int32_t status = opal.mbr_isEnabled(device, &enabled, &msidOk);
  if (status == kNoOpalDrive)
    return failWith(error, status, "The drive does not speak Opal; it was not touched.");
  if (status != 0) return failWith(error, status, "Cannot read the Opal drive facts; the drive was not touched.");
  OpalSed_p& d = opal.d_func();
  if (d.ssdinfo().discoveryFlags() & protocol::opal::flag::kMbrNotSupported)
    return failWith(error, -1, "The drive has no shadow MBR; it was not taken over.");
  if (!msidOk)
    return failWith(error, d.msid_check_status(),
                    "The drive's MSID does not authenticate (it has another owner, or the check "
                    "failed); it was not taken over.");
  return 0;
}

}  // namespace

int32_t write_mbr_image(dHandle& device, const std::string& path, const MbrWriteProgress& progress,
                        std::string* error, int32_t* methodStatus) {
  if (methodStatus) *methodStatus = 0;
  // Everything about the file is settled before the drive is touched.
  std::error_code ec;
  FileStamp stamp;
  if (!stampOf(path, &stamp, &ec)) return failWith(error, -1, path + ": cannot read: " + ec.message());
  if (stamp.size == 0) return failWith(error, -1, path + ": the image is empty");
  if (stamp.size > kMaxMbrImageSize)
    return failWith(error, -1,
                    path + ": the image has " + std::to_string(stamp.size) +
                        " bytes; an MBR image must be smaller than 4 GiB");
  std::ifstream image(path, std::ios::binary);
  if (!image) return failWith(error, -1, path + ": Unable to open file for read");

  OpalSed opal;
  OpalSed_p& d = opal.d_func();
  // Taken right after the failing call, before any read-back.
  auto noteMethod = [&](int32_t failed) {
    if (methodStatus) *methodStatus = failed != 0 && failed == d.last_method_status() ? failed : 0;
  };
  bool cleaned = false;
  int32_t status = clean_mbr_if_enabled(opal, device, &cleaned);
  if (status != 0) {
    noteMethod(status);
    return failWith(error, status, "Clean mbr failed. " + std::to_string(status));
  }

  // Hardware DMA must be off while the firmware talks to the drive.
  SptiUsb_p usb;
  status = usb.hwdma_set_enable(device, 0);
  if (status != 0) return failWith(error, status, "Stop hw dma failed.");
  // A bridge that cannot tell its transfer size fails here, before the
  // drive is taken over.
  uint32_t transferSize = 0;
  status = usb.get_fw_max_bufSize(device, &transferSize);
  if (status != 0)
    return failWith(error, status, "Get max bufsize failed. " + std::to_string(status));

  status = checkDriveCanBeWritten(opal, device, error);
  if (status != 0) {
    noteMethod(status);
    return status;
  }

  // From here on the drive is being taken over: a failure says where it was left.
  auto failLeaving = [&](int32_t failed, const std::string& text) {
    noteMethod(failed);
    return failWith(error, failed, text + " " + leftStateText(readMbrDriveState(d, device)));
  };
  const uint32_t total = static_cast<uint32_t>(stamp.size);
  status = opal.mbr_write_init(device, &total);
  if (status != 0) return failLeaving(status, "Mbr write init failed.");

  uint32_t offset = 0;
  while (offset < total) {
    uint8_t* data = nullptr;
    uint32_t piece = 0;
    status = opal.mbr_write_prepare(offset, &data, &piece);
    if (status != 0 || piece == 0) return failLeaving(-1, "Opal write mbr failed: no room for data.");
    image.read(reinterpret_cast<char*>(data), piece);
    if (image.gcount() != std::streamsize(piece))
      return failLeaving(-1, path + ": File read error. The file shrank during the write (offset " +
                                 std::to_string(offset) + ").");
    status = opal.mbr_write_chunk(device);
    if (status != 0)
      return failLeaving(status, "Opal write mbr failed at offset " + std::to_string(offset) + ".");
    offset += piece;
    if (progress) progress(offset, total);
  }
  image.close();
  if (!sameStamp(path, stamp))
    return failLeaving(-1, path + ": the image changed or vanished during the write.");

  status = opal.mbr_done(device);
  if (status != 0) return failLeaving(status, "Opal mbr done failed.");
  // Success only for what the drive itself reports, read back twice.
  const MbrDriveState state = readMbrDriveState(d, device);
  if (!isWrittenState(state))
    return failWith(error, -1, "The drive does not report the finished MBR write. " + leftStateText(state));
  return 0;
}

