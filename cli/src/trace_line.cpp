/*
 * Formats one pass-through request as a single line of text, in a vendor or a plain SCSI form
 * chosen by its opcode and CDB length.
 */
#include "trace_line.h"

#include <cstdio>

#include "protocol/le.h"
#include "protocol/vendor_protocol.h"

namespace cli {

std::string traceLine(const platform::PassThroughEvent& event) {
  const platform::ScsiPassThrough& spt = *event.request;
  const char* direction = spt.dataIn == platform::kDataOut  ? "out"
                          : spt.dataIn == platform::kDataIn ? "in"
                                                            : "none";
  const char* form = event.form == platform::PassThroughForm::Buffered ? "buffered" : "direct";
  // A failed request shows its own error; only when `result` is 0 does the SCSI status, such as 2
  // for a check condition, appear.
  const int status = event.result != 0 ? event.result : spt.scsiStatus;
  const uint8_t opcode = spt.cdb[0];
  char line[160];
  // A shorter CDB with a vendor opcode is printed in the SCSI form, because its command and
  // parameter bytes were not all supplied.
  if ((opcode == protocol::kOpRead || opcode == protocol::kOpWrite) &&
      spt.cdbLength >= protocol::kCdbLength) {
    std::snprintf(line, sizeof line, "VND %02X cmd=%02X sub=%02X param=0x%08X len=%u %s %s status=%d",
                  opcode, spt.cdb[protocol::kCdbCommandByte], spt.cdb[protocol::kCdbSubCommandByte],
                  le::get32(spt.cdb + protocol::kCdbParamOffset), spt.dataTransferLength, direction,
                  form, status);
  } else {
    std::snprintf(line, sizeof line, "SCSI %02X len=%u %s %s status=%d", opcode,
                  spt.dataTransferLength, direction, form, status);
  }
  // Paths can have any length, so they are appended here and not squeezed into the fixed buffer.
  std::string text = line;
  text += " device=" + (event.device.empty() ? std::string("?") : event.device);
  if (!event.origin.empty()) text += " worker=" + event.origin;
  return text;
}

}  // namespace cli
