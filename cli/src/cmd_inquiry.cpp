// inquiry: a device's standard identity.
#include <cstring>
#include <ostream>

#include "bridge/scsi_transport.h"
#include "bridge_choice.h"
#include "command.h"
#include "status_text.h"

namespace cli {
namespace {

constexpr uint32_t kInquiryTimeout = 10;


// Works on the device already opened in the context and sends only the standard INQUIRY, so it
// makes no family check.
int runInquiry(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("inquiry takes no arguments");
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(ctx.device(), inquiry, kInquiryTimeout);
  // Returning here keeps the zero-filled buffer from being printed as a device of type 0 with
  // blank names.
  if (status != 0) return ctx.fail("INQUIRY failed: " + describeStatus(status));
  // Only the low five bits are the type: a first byte of 0x7F prints 31, its qualifier bits
  // dropped.
  ctx.out() << "peripheral type: " << (inquiry[0] & 0x1F) << "\n"
            << "vendor: " << inquiryField(inquiry, 8, 16) << "\n"
            << "product: " << inquiryField(inquiry, 16, 32) << "\n"
            << "revision: " << inquiryField(inquiry, 32, 36) << "\n";
  return kExitOk;
}

const CommandRegistrar kInquiry{{"inquiry", "",
                                 "The device's standard INQUIRY identity (any SCSI device: "
                                 "no vendor command is sent).",
                                 CommandNeeds::AnyDevice, runInquiry}};

}  // namespace
}  // namespace cli
