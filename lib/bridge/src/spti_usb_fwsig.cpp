// The boot signature block: which image the next restart boots.
#include <algorithm>
#include <stdexcept>

#include "bridge/log.h"
#include "bridge/spti_usb_p.h"
#include "protocol/boot_protocol.h"
#include "protocol/vendor_protocol.h"

int32_t SptiUsb_p::write_fwsig(dHandle& device, const FwSignature& block, uint32_t length) {
  int32_t result = 0;
  try {
    if (block.magic() == protocol::fwimage::kMagicRomRequest) {
      uint8_t value = protocol::boot::kRomRequestValue;
      result = vendor_write(device, protocol::cmd::kRomRegWrite, protocol::boot::kRomRequestRegister,
                            &value, 1);
      if (result != 0) throw std::runtime_error("Set fwu_start(Rom) failed.");
      return 0;
    }
    // Shorter than the 4 KiB page: write_mem reads the page first, so the
    // configuration page behind the block stays as it was.
    if (write_mem(device, protocol::kParamWindow, block.bytes.data(),
                  std::min<uint32_t>(length, protocol::fwimage::kSignatureSize), protocol::kPageSize) != 0) {
      result = 1;
      throw std::runtime_error("Write fwsig(flash or golden) failed");
    }
  } catch (const std::exception& e) {
    BL_LOG(LOG_CRITICAL, "%s", e.what());
    return result;
  }
  return 0;
}
