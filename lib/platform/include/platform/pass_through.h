// The SCSI pass-through request handed to the OS layer, in two forms:
// buffered (data travels inside the request block, below 4096 bytes) and
// direct (the request points at the caller's buffer). This is our own layout;
// each backend turns it into its native request.
#pragma once

#include <cstdint>

namespace platform {

// Data direction codes of the pass-through request.
enum DataDirection : uint8_t {
  kDataOut = 0,          // host to device
  kDataIn = 1,           // device to host
  kDataUnspecified = 2,  // no data phase
};

constexpr uint32_t kSenseLength = 32;
constexpr uint32_t kBufferedDataMax = 4096;  // data area of the buffered form
constexpr uint32_t kMaxCdbLength = 16;

// Header common to both forms. The backend fills scsiStatus and sense.
struct ScsiPassThrough {
  uint16_t length = sizeof(ScsiPassThrough);
  uint8_t scsiStatus = 0;
  uint8_t pathId = 0;
  uint8_t targetId = 0;
  uint8_t lun = 0;
  uint8_t cdbLength = 0;
  uint8_t senseInfoLength = 0;
  uint8_t dataIn = kDataUnspecified;
  uint32_t dataTransferLength = 0;  // on return from a data-in request: the bytes that arrived
  uint32_t timeOutValue = 0;  // seconds
  uint8_t cdb[kMaxCdbLength] = {};
  uint8_t sense[kSenseLength] = {};
};

// Buffered form: the data (in either direction) lives in `data`.
struct ScsiPassThroughBuffered {
  ScsiPassThrough spt;
  uint8_t data[kBufferedDataMax] = {};
};

// Direct form: the data lives in the caller's buffer.
struct ScsiPassThroughDirect {
  ScsiPassThrough spt;
  void* dataBuffer = nullptr;
};

// Which form a request travelled in (for traces).
enum class PassThroughForm { Buffered, Direct };

// Adapter properties a transport needs before its first request.
struct AdapterProperties {
  uint32_t alignmentMask = 0;  // buffer address must have these bits clear
  uint8_t srbType = 0;         // 1 = storage request block adapter
  uint32_t maxTransferLength = 0;  // longest data transfer in bytes; 0: no limit known
};

}  // namespace platform
