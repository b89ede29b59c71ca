// list and inquiry: what is on the bench or the host.
#include <cstring>
#include <ostream>

#include "bridge/scsi_transport.h"
#include "bridge_choice.h"
#include "command.h"
#include "status_text.h"

namespace cli {
namespace {

constexpr uint32_t kInquiryTimeout = 10;

// Recognised bridges only; a device that cannot be opened cannot be
// recognised, and is named on standard error.
int runList(CliContext& ctx) {
  // This command opens the devices itself, one after another, instead of using ctx.device().
  if (!ctx.args().empty()) return ctx.usage("list takes no arguments");
  for (const platform::StorageInterface& disk : platform::host().storage().present()) {
    dHandle device;
    const int32_t status = device.open(disk.path.c_str());
    if (status != 0) {
      ctx.err() << "batchline-cli: " << disk.path << ": cannot open (" << describeStatus(status)
                << "); not listed\n";
      // One device that cannot be opened does not end the listing, and the exit status stays
      // kExitOk.
      continue;
    }
    // The identity is read with an INQUIRY of its own after recognition. If that one fails, the
    // line still appears, with the failure text in place of the three tab-separated fields.
    if (isFamilyBridge(device)) ctx.out() << disk.path << "\t" << inquiryIdentity(device) << "\n";
    device.close();
  }
  return kExitOk;
}

int runInquiry(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("inquiry takes no arguments");
  // 36 bytes reach exactly to the end of the revision field, the last one printed below.
  uint8_t inquiry[36] = {};
  const int32_t status = InquiryProperty(ctx.device(), inquiry, kInquiryTimeout);
  if (status != 0) return ctx.fail("INQUIRY failed: " + describeStatus(status));
  // The low five bits of byte 0 are the device type, the upper three the qualifier. The masked
  // value is an int, so 0x05 prints as the number 5 and not as a control character.
  ctx.out() << "peripheral type: " << (inquiry[0] & 0x1F) << "\n"
            << "vendor: " << inquiryField(inquiry, 8, 16) << "\n"
            << "product: " << inquiryField(inquiry, 16, 32) << "\n"
            << "revision: " << inquiryField(inquiry, 32, 36) << "\n";
  return kExitOk;
}

const CommandRegistrar kList{{"list", "",
                              "One line per recognised bridge of the family (by its INQUIRY "
                              "product revision): device path, vendor, product, revision. "
                              "Devices that cannot be opened are named on stderr.",
                              CommandNeeds::Host, runList}};
const CommandRegistrar kInquiry{{"inquiry", "",
                                 "The device's standard INQUIRY identity (any SCSI device: "
                                 "no vendor command is sent).",
                                 CommandNeeds::AnyDevice, runInquiry}};

}  // namespace
}  // namespace cli
