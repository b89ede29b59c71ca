/*
 * Puts a status number into words, trying the narrowest meaning first.
 */
#include "status_text.h"

#include "bridge/scsi_transport.h"
#include "platform/system_text.h"

namespace cli {

// The order decides between overlapping numbers: 2 is looked up as a SCSI status before the
// system's error 2, while 1117 is above 0xFF and goes to the system's messages.
std::string describeStatus(int32_t status) {
  std::string text;
  int32_t failure = 0;
  if (status == -1) {
    text = "the operation failed";
  } else if (status > 0 && status <= 0xFF && scsi_status_text().count(status)) {
    text = scsi_status_text().at(status);
  } else if (platform::systemMessage(status, &text, &failure)) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  } else {
    text = "unknown error";
  }
  return "status " + std::to_string(status) + " (" + text + ")";
}

std::string describeWriteStatus(int32_t status) {
  constexpr int32_t kSegmentFailed = 1;
  if (status == kSegmentFailed) return "status 1 (the write did not complete; see the messages above)";
  return describeStatus(status);
}

}  // namespace cli
