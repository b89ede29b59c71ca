// inquiry: a device's standard identity.
#include <cstring>
#include <ostream>

#include "bridge/scsi_transport.h"
#include "command.h"
#include "status_text.h"

namespace cli {
namespace {

constexpr uint32_t kInquiryTimeout = 10;

std::string field(const uint8_t* inquiry, int from, int to) {
  std::string text(reinterpret_cast<const char*>(inquiry) + from, to - from);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

int runInquiry(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("inquiry takes no arguments");
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(ctx.device(), inquiry, kInquiryTimeout);
  if (status != 0) return ctx.fail("INQUIRY failed: " + describeStatus(status));
  ctx.out() << "peripheral type: " << (inquiry[0] & 0x1F) << "\n"
            << "vendor: " << field(inquiry, 8, 16) << "\n"
            << "product: " << field(inquiry, 16, 32) << "\n"
            << "revision: " << field(inquiry, 32, 36) << "\n";
  return kExitOk;
}

const CommandRegistrar kInquiry{{"inquiry", "", "The device's standard INQUIRY identity.",
                                 CommandNeeds::Device, runInquiry}};

}  // namespace
}  // namespace cli
