// Requests sent through a host's DeviceIo, as the transport would send them.
#pragma once

#include <cstring>
#include <string>

#include "platform/host.h"
#include "vendor_request.h"

namespace simtest {

// Opens `path`, sends one buffered request with `cdb`, closes. The
// request's status and sense stay in *request.
inline int32_t sendOnce(platform::Host& host, const std::string& path, const uint8_t* cdb, uint8_t cdbLength,
                        uint8_t dataIn, uint32_t length, platform::ScsiPassThroughBuffered* request) {
  platform::NativeHandle handle = platform::kInvalidHandle;
  const int32_t opened = host.deviceIo().open(path, &handle);
  if (opened != 0) return opened;
  std::memcpy(request->spt.cdb, cdb, cdbLength);
  request->spt.cdbLength = cdbLength;
  request->spt.dataIn = dataIn;
  request->spt.dataTransferLength = length;
  const int32_t status = host.deviceIo().sendBuffered(handle, *request);
  (void)host.deviceIo().close(handle);
  return status;
}

// The restart command (one data byte) to the bridge at `path`.
inline int32_t sendRestart(platform::Host& host, const std::string& path) {
  const Cdb cdb = vendorCdb(protocol::kOpWrite, protocol::cmd::kRestart, 0, 1);
  platform::ScsiPassThroughBuffered request;
  return sendOnce(host, path, cdb.data(), uint8_t(cdb.size()), platform::kDataOut, 1, &request);
}

// INQUIRY's product and revision ("product/rev"), and byte 0's peripheral
// type in *type.
inline std::string inquire(platform::Host& host, const std::string& path, uint8_t* type = nullptr) {
  const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  platform::ScsiPassThroughBuffered request;
  if (sendOnce(host, path, cdb, 6, platform::kDataIn, 36, &request) != 0 || request.spt.scsiStatus != 0)
    return "(failed)";
  if (type) *type = request.data[0] & 0x1F;
  return std::string(reinterpret_cast<const char*>(request.data) + 16, 16) + "/" +
         std::string(reinterpret_cast<const char*>(request.data) + 32, 4);
}

}  // namespace simtest
