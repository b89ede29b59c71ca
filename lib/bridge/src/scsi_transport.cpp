/*
 * Sends SCSI command blocks to a device and reduces the outcome to one number: 0 for success,
 * otherwise an error code or the device's SCSI status. scsi_pass_through first gets the adapter's
 * properties, which QueryPropertyForDevice keeps in the device handle after the first query. It
 * then builds a Request, which picks the buffered or the direct form by length, sends it at most
 * twice and copies the results back to the caller. InquiryProperty is a fixed command built on the
 * same path.
 */
#include "bridge/scsi_transport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bridge/console_output.h"
#include "bridge/log.h"
#include "dhandle_p.h"
#include "platform/host.h"
#include "platform/win_error.h"

namespace {

constexpr uint32_t kBufferedLimit = 4096;  // from this length on: direct form
constexpr uint8_t kTargetId = 1;
constexpr uint8_t kSrbTypeStorageRequestBlock = 1;

// AlignmentMask -> bytes. Masks outside the table take mask + 1.
uint32_t alignmentFromMask(uint32_t mask) {
  switch (mask) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 4;
    case 7: return 8;
    // The masks are one less than a power of two, so 15 gives 16 and 511 gives 512.
    default: return mask + 1;
  }
}

void fillHeader(platform::ScsiPassThrough& spt, const CdbBlock& cdb, uint32_t length,
                uint8_t direction, uint32_t timeout) {
  spt.pathId = 0;
  spt.targetId = kTargetId;
  spt.lun = 0;
  // The first byte of the block holds the command's length; the command itself is taken from
  // cdb().
  spt.cdbLength = cdb.bytes[0];
  spt.senseInfoLength = static_cast<uint8_t>(kSenseBytes);
  spt.dataIn = direction;
  spt.dataTransferLength = length;
  spt.timeOutValue = timeout;
  // At most 16 bytes are copied, however long the block says the command is.
  const uint32_t cdbLength = spt.cdbLength <= 16 ? spt.cdbLength : 16;
  std::memcpy(spt.cdb, cdb.cdb(), cdbLength);
}

// Memory from aligned_alloc must go back through free; the default deleter of unique_ptr would use
// delete.
struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};

// One request (buffered or direct) that can be sent again unchanged.
class Request {
 public:
  // Sets exactly one of buffered_ and direct_, and the other methods tell the form by whether
  // buffered_ is set. The caller's data must outlive the request, since the direct form may send
  // straight from it and copyBack writes into it.
  Request(platform::NativeHandle handle, const CdbBlock& cdb, void* data, uint32_t length,
          uint8_t direction, uint32_t timeout, uint32_t alignment)
      : handle_(handle), data_(data), length_(length), dataIn_(direction == SCSI_IOCTL_DATA_IN) {
    if (length < kBufferedLimit) {
      buffered_ = std::make_unique<platform::ScsiPassThroughBuffered>();
      fillHeader(buffered_->spt, cdb, length, direction, timeout);
      // Filled for reads too, because copyBack returns the whole length and not just the part that
      // arrived.
      if (data && length) std::memcpy(buffered_->data, data, length);
      return;
    }
    direct_ = std::make_unique<platform::ScsiPassThroughDirect>();
    fillHeader(direct_->spt, cdb, length, direction, timeout);
    void* buffer = data;
    // A buffer that already meets the adapter's alignment is used in place; otherwise an aligned
    // copy stands in for it.
    if (alignment > 1 && reinterpret_cast<uintptr_t>(data) % alignment != 0) {
      // aligned_alloc wants a size that is a multiple of the alignment: 4100 bytes at 512 are
      // rounded up to 4608.
      const size_t rounded = (length + alignment - 1) / alignment * alignment;
      aligned_.reset(std::aligned_alloc(alignment < sizeof(void*) ? sizeof(void*) : alignment,
                                        rounded));
      // scsi_pass_through catches this and returns kErrorOutOfMemory.
      if (!aligned_) throw std::bad_alloc();
      std::memcpy(aligned_.get(), data, length);
      buffer = aligned_.get();
    }
    direct_->dataBuffer = buffer;
  }

  int32_t send() {
    // The backend leaves the length of the data that arrived; a resend asks
    // for all of it again.
    (buffered_ ? buffered_->spt : direct_->spt).dataTransferLength = length_;
    return buffered_ ? platform::sendBuffered(handle_, *buffered_)
                     : platform::sendDirect(handle_, *direct_);
  }

  // After send this holds the SCSI status, the sense bytes and the length that arrived.
  const platform::ScsiPassThrough& header() const {
    return buffered_ ? buffered_->spt : direct_->spt;
  }

  // Sense, and the data the device sent, back to the caller. Data going out
  // is never copied back: the caller's buffer may be read-only.
  void copyBack(uint8_t* sense) const {
    if (dataIn_ && data_ && length_) {
      const void* from = buffered_ ? static_cast<const void*>(buffered_->data)
                                   : direct_->dataBuffer;
      // With the direct form and no aligned copy the data is already in the caller's buffer, and
      // memcpy must not be given overlapping memory.
      if (from != data_) std::memcpy(data_, from, length_);
    }
    if (sense) std::memcpy(sense, header().sense, kSenseBytes);
  }

 private:
  platform::NativeHandle handle_;
  void* data_;
  uint32_t length_;
  bool dataIn_;
  std::unique_ptr<platform::ScsiPassThroughBuffered> buffered_;
  std::unique_ptr<platform::ScsiPassThroughDirect> direct_;
  std::unique_ptr<void, AlignedFree> aligned_;
};

// A general failure is sent again in either direction. An I/O error is sent again only for
// outgoing transfers below 8 bytes, which includes commands without data.
bool retryable(int32_t code, uint8_t direction, uint32_t length) {
  if (code == platform::kErrorGenFailure) return true;
  return code == platform::kErrorIoDevice && direction == SCSI_IOCTL_DATA_OUT && length < 8;
}

void printSense(const uint8_t* sense) {
  std::string line = "Sense Info: ";
  // Room for two digits, the blank and the terminating zero.
  char byte[4];
  for (uint32_t i = 0; i < kSenseBytes; ++i) {
    std::snprintf(byte, sizeof byte, "%02X ", sense[i]);
    line += byte;
  }
  consolePrint(line + "\n");
}

}  // namespace

const std::map<int, const char*>& scsi_status_text() {
  static const std::map<int, const char*> table{
      {0x02, "Check condition."}, {0x04, "Condition met."},        {0x08, "Busy."},
      {0x18, "Reservation conflict."}, {0x28, "Task set full."},   {0x30, "ACA active."},
      {0x40, "Task aborted."},    {-1, "Unhandled error."},
  };
  return table;
}

const char* scsiStatusText(int status) {
  const auto& table = scsi_status_text();
  const auto it = table.find(status);
  // A status outside the table gets the -1 entry, which must therefore stay in the table.
  return it != table.end() ? it->second : table.at(-1);
}

int32_t QueryPropertyForDevice(dHandle& device, uint32_t* alignment, uint8_t* srbType) {
  dHandle_p* d = device.d_func();
  // An alignment of 0 marks a handle not yet queried. A failed query leaves it at 0, so the next
  // call asks the adapter again.
  if (d->alignment == 0) {
    platform::AdapterProperties adapter;
    const int32_t code = platform::host().deviceIo().queryAdapter(d->handle, &adapter);
    if (code != 0) {
      BL_WLOG(LOG_CRITICAL, L"Error(0x%x) %ls", code, sys_error_wtext(code).c_str());
      return code;
    }
    d->alignment = alignmentFromMask(adapter.alignmentMask);
    d->srb_type = adapter.srbType;
    d->max_transfer = adapter.maxTransferLength;
  }
  if (alignment) *alignment = d->alignment;
  if (srbType) *srbType = d->srb_type;
  return 0;
}

int32_t QueryMaxTransferLength(dHandle& device, uint32_t* length) {
  // The query also fills max_transfer, so it has to come before the read below; its own outputs
  // are not needed here.
  const int32_t status = QueryPropertyForDevice(device, nullptr, nullptr);
  if (status == 0 && length) *length = device.d_func()->max_transfer;
  return status;
}

int32_t scsi_pass_through(dHandle& device, const CdbBlock& cdb, void* data, uint32_t length,
                          uint8_t direction, uint32_t timeout, uint8_t ignoreStatus,
                          uint8_t* sense) {
  uint32_t alignment = 0;
  uint8_t srbType = 0;
  const int32_t query = QueryPropertyForDevice(device, &alignment, &srbType);
  if (query != 0) return query;
  // The adapter is turned down before anything is allocated or sent.
  if (srbType == kSrbTypeStorageRequestBlock) {
    BL_LOG(LOG_CRITICAL, "SRB_TYPE_STORAGE_REQUEST_BLOCK not support.");
    return -1;
  }

  // The request block and any aligned copy are the only allocations; running
  // out of memory is reported as a status like any other failure.
  std::unique_ptr<Request> owned;
  try {
    owned = std::make_unique<Request>(device.d_func()->handle, cdb, data, length, direction,
                                      timeout, alignment);
  } catch (const std::bad_alloc&) {
    BL_LOG(LOG_CRITICAL, "Error(0x%x) %s", platform::kErrorOutOfMemory,
           sys_error_text(platform::kErrorOutOfMemory).c_str());
    return platform::kErrorOutOfMemory;
  }
  Request& request = *owned;
  int32_t code = request.send();
  // Sense and incoming data reach the caller even when the send failed, before any status is
  // looked at.
  request.copyBack(sense);
  // From here the caller gets 0 whatever the send returned, with no retry and no log. Failures
  // before the send are still returned.
  if (ignoreStatus) return 0;

  // One resend at most. Its sense and data replace those of the first attempt, and its code alone
  // decides.
  if (code != 0 && retryable(code, direction, length)) {
    BL_LOG(LOG_WARNING, "Retry due to (0x%x) %s", code, sys_error_text(code).c_str());
    code = request.send();
    request.copyBack(sense);
  }
  if (code != 0) {
    BL_WLOG(LOG_CRITICAL, L"Error(0x%x) %ls", code, sys_error_wtext(code).c_str());
    return code;
  }
  const uint8_t status = request.header().scsiStatus;
  // The transport worked but the device refused: its status is returned as it is, for example 2
  // for a check condition.
  if (status != 0) {
    BL_LOG(LOG_CRITICAL, "Error(0x%x) %s", status, scsiStatusText(status));
    printSense(request.header().sense);
    return status;
  }
  // A device that ended the data phase early left part of the buffer
  // unfilled: the answer is not to be trusted.
  const uint32_t arrived = request.header().dataTransferLength;
  if (direction == SCSI_IOCTL_DATA_IN && arrived < length) {
    BL_LOG(LOG_CRITICAL, "Error(0x%x) short transfer: %u of %u bytes arrived", platform::kErrorIoDevice, arrived,
           length);
    return platform::kErrorIoDevice;
  }
  return 0;
}

// Same call with the direction placed first; it only reorders the arguments.
int32_t scsi_pass_through(dHandle& device, uint8_t direction, const CdbBlock& cdb, void* data,
                          uint32_t length, uint32_t timeout, uint8_t ignoreStatus, uint8_t* sense) {
  return scsi_pass_through(device, cdb, data, length, direction, timeout, ignoreStatus, sense);
}

// The buffer must have room for 36 bytes, the length requested in byte 4 of the command. A device
// that answers with fewer makes the call fail as a short transfer.
int32_t InquiryProperty(dHandle& device, uint8_t* buffer, uint32_t timeout) {
  constexpr uint8_t kInquiry = 0x12;
  constexpr uint8_t kInquiryLength = 36;
  CdbBlock cdb;
  cdb.length() = 12;
  cdb.cdb()[0] = kInquiry;
  cdb.cdb()[4] = kInquiryLength;
  const int32_t status =
      scsi_pass_through(device, cdb, buffer, kInquiryLength, SCSI_IOCTL_DATA_IN, timeout, 0, nullptr);
  if (status != 0) BL_LOG(LOG_CRITICAL, "Inquiry failed.(%x)", status);
  return status;
}
