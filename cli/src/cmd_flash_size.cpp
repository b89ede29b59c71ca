// The size of a flash part from its identification bytes.
#include <ostream>

#include "args.h"
#include "bridge/flash_product_table.h"
#include "command.h"

namespace cli {
namespace {

int runFlashSize(CliContext& ctx) {
  if (ctx.args().size() != 1) return ctx.usage("flash-size takes HEX (8 hex digits)");
  const std::string& text = ctx.args()[0];
  uint64_t value = 0;
  if (text.size() != 8 || !parseNumber("0x" + text, &value))
    return ctx.usage("invalid flash id '" + text + "' (8 hex digits expected)");
  // The digits give the bytes in the order the bridge returns them.
  uint8_t id[4];
  for (int i = 0; i < 4; ++i) id[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  ctx.out() << Flash::FLASH_PRODUCT_TABLE().get_flash_size_kB(id, sizeof id) << "\n";
  return kExitOk;
}

const CommandRegistrar kFlashSize{{"flash-size", "HEX",
                                   "The flash size in kB for four identification bytes (8 hex "
                                   "digits, in the order the bridge returns them); 0: unknown part.",
                                   CommandNeeds::Nothing, runFlashSize}};

}  // namespace
}  // namespace cli
