// Raw vendor access: memory, the configuration page, buffer size, flash id.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <vector>

#include "args.h"
#include "bridge/spti_usb.h"
#include "command.h"
#include "file_io.h"
#include "hex_dump.h"
#include "protocol/vendor_protocol.h"
#include "status_text.h"

namespace cli {
namespace {

// Gives raw access to one bridge through SptiUsb: memory, configuration page, buffer size and
// flash id. Each command checks its arguments, and a write also its input file, before the first
// device call, so a usage error leaves the bridge untouched. The two writes send the unlock ahead
// of the data, and the memory and page reads share one output path. Device calls report success as
// 0.
constexpr uint64_t kMaxReadLength = 16u << 20;

// Writes `data` to the --out file, or prints it as a hex dump.
int emit(CliContext& ctx, const ParsedArgs& args, const std::vector<uint8_t>& data, bool withAddress,
         uint32_t base) {
  // withAddress and base matter only for the dump; a file gets the bare bytes.
  if (!args.has("--out")) {
    ctx.out() << hexDump(data.data(), data.size(), withAddress, base);
    return kExitOk;
  }
  std::string error;
  if (!writeWholeFile(args.option("--out"), data.data(), data.size(), &error)) return ctx.fail(error);
  return kExitOk;
}

int runReadMem(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--out"}, {}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 2) return ctx.usage("read-mem takes ADDR LEN");
  uint64_t address = 0, length = 0;
  // The length limit, 16u << 20 or 16777216 bytes, also bounds the buffer allocated below.
  if (!parseNumber(args.positional[0], 0xFFFFFFFF, "address", &address, &error) ||
      !parseNumber(args.positional[1], kMaxReadLength, "length", &length, &error))
    return ctx.usage(error);
  if (length == 0) return ctx.usage("length must not be 0");
  // The sum is made in 64 bits and cannot wrap. Address 0xFFFFFFFF with length 1 gives exactly
  // 0x100000000 and passes; length 2 is refused.
  if (address + length > 0x100000000ull) return ctx.usage("the read runs past the address space");
  std::vector<uint8_t> data(length);
  SptiUsb usb;
  // The firmware reads at most its buffer size per command (never below 4096).
  uint32_t piece = protocol::kPageSize;
  // Asked only when one page is not enough. The status is dropped because a refusal still leaves a
  // usable size. The loop relies on piece not being 0, or it would never advance.
  if (length > piece) (void)usb.get_fw_max_bufSize(ctx.device(), &piece);
  // A length of 10000 with a piece of 4096 is read as 4096, 4096 and 1808 bytes.
  for (uint64_t done = 0; done < length; done += piece) {
    // The last piece is cut to what is left, so the read never runs past the end of data.
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(piece, length - done));
    const int32_t status =
        usb.read_mem(ctx.device(), static_cast<uint32_t>(address + done), data.data() + done, size);
    // The pieces already read are discarded: output starts only once the whole range is in.
    if (status != 0) return ctx.fail("read-mem failed: " + describeStatus(status));
  }
  return emit(ctx, args, data, true, static_cast<uint32_t>(address));
}

int runWriteMem(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--chunk"}, {}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 2) return ctx.usage("write-mem takes ADDR FILE");
  // A chunk of 0 means that --chunk was not given, which is why an explicit 0 is refused below.
  uint64_t address = 0, chunk = 0;
  if (!parseNumber(args.positional[0], 0xFFFFFFFF, "address", &address, &error))
    return ctx.usage(error);
  if (args.has("--chunk")) {
    if (!parseNumber(args.option("--chunk"), 0x10000, "chunk", &chunk, &error)) return ctx.usage(error);
    // Accepts 4096, 8192 and so on up to 65536; parseNumber has already applied the upper limit.
    if (chunk == 0 || chunk % protocol::kPageSize != 0)
      return ctx.usage("chunk must be a multiple of 4096 up to 65536");
  }
  // Reading stops one byte past what the address space holds from ADDR.
  const uint64_t room = 0x100000000ull - address;
  std::vector<uint8_t> data;
  // ADDR 0xFFFFF000 leaves room for 0x1000 bytes. The smaller of that room and the general file
  // limit bounds the reading.
  const bool read = readWholeFile(args.positional[1], &data, &error, std::min(room, kMaxWholeFileBytes));
  // Tested before the read result, so a file too long for the address space is reported as a usage
  // error whether or not the reader failed as well.
  if (data.size() > room) return ctx.usage("the write runs past the address space");
  if (!read) return ctx.fail(error);
  if (data.empty()) return ctx.usage(args.positional[1] + " is empty");
  SptiUsb usb;
  // The firmware takes boot, flash and parameter window changes only after
  // the write unlock read.
  if (usb.fw_write_unlock(ctx.device()) != 0) return ctx.fail("Fw unlock failed.");
  // Without --chunk the transfer size is the one the firmware reports. An explicit chunk skips
  // this query.
  if (chunk == 0) {
    uint32_t maxBuf = 0;
    (void)usb.get_fw_max_bufSize(ctx.device(), &maxBuf);  // falls back to 4096 when refused
    chunk = maxBuf;
  }
  const int32_t status = usb.write_mem(ctx.device(), static_cast<uint32_t>(address), data.data(),
                                       static_cast<uint32_t>(data.size()), static_cast<uint32_t>(chunk));
  if (status != 0)
    return ctx.fail("write-mem of " + args.positional[1] + " failed: " + describeWriteStatus(status));
  return kExitOk;
}

int runConfPageRead(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {"--out"}, {}, &args, &error)) return ctx.usage(error);
  if (!args.positional.empty()) return ctx.usage("conf-page read takes no arguments");
  // The read always asks for a whole page, so the buffer has the full page size.
  std::vector<uint8_t> page(protocol::kConfPageSize);
  SptiUsb usb;
  const int32_t status = usb.read_conf_page(ctx.device(), page.data(), protocol::kConfPageSize);
  if (status != 0) return ctx.fail("conf-page read failed: " + describeStatus(status));
  return emit(ctx, args, page, false, 0);
}

int runConfPageWrite(CliContext& ctx) {
  ParsedArgs args;
  std::string error;
  if (!parseArgs(ctx.args(), {}, {}, &args, &error)) return ctx.usage(error);
  if (args.positional.size() != 1) return ctx.usage("conf-page write takes FILE");
  std::vector<uint8_t> page;
  const bool read = readWholeFile(args.positional[0], &page, &error, protocol::kConfPageSize);
  // The size comes before the read result here too, so an oversized file gets the message about
  // the permitted range.
  if (page.size() > protocol::kConfPageSize)
    return ctx.usage(args.positional[0] + " must hold 1 to 2048 bytes, not more");
  if (!read) return ctx.fail(error);
  // Emptiness is tested only after a successful read; a file that could not be opened therefore
  // gets its own error and is not called empty.
  if (page.empty()) return ctx.usage(args.positional[0] + " must hold 1 to 2048 bytes, not 0");
  SptiUsb usb;
  // The unlock has to come before the page write, and comes after the file checks so that a bad
  // file never unlocks the bridge.
  if (usb.fw_write_unlock(ctx.device()) != 0) return ctx.fail("Fw unlock failed.");
  // The file's own length is passed on: a file of 100 bytes is sent as 100 bytes, with no padding
  // added here.
  const int32_t status = usb.write_conf_page(ctx.device(), page.data(), static_cast<uint32_t>(page.size()));
  if (status != 0)
    return ctx.fail("conf-page write of " + args.positional[0] + " failed: " + describeWriteStatus(status));
  return kExitOk;
}

int runMaxBuf(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("max-buf takes no arguments");
  uint32_t size = 0;
  SptiUsb usb;
  const int32_t status = usb.get_fw_max_bufSize(ctx.device(), &size);
  // Unlike in read-mem and write-mem, a refused query is an error here, since the size is the
  // whole answer.
  if (status != 0) return ctx.fail("max-buf failed: " + describeStatus(status));
  ctx.out() << size << "\n";
  return kExitOk;
}

int runFlashId(CliContext& ctx) {
  if (!ctx.args().empty()) return ctx.usage("flash-id takes no arguments");
  uint8_t id[4] = {};
  SptiUsb usb;
  const int32_t status = usb.read_flash_id(ctx.device(), id);
  if (status != 0) return ctx.fail("flash-id failed: " + describeStatus(status));
  // Eight hex digits and the terminator take 9 of the 16 bytes. The id bytes 01 02 0A FF print as
  // 01020AFF.
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", id[0], id[1], id[2], id[3]);
  ctx.out() << text << "\n";
  return kExitOk;
}

const CommandRegistrar kReadMem{{"read-mem", "ADDR LEN [--out FILE]",
                                 "Reads device memory (hex dump, or raw bytes to FILE).",
                                 CommandNeeds::Device, runReadMem}};
const CommandRegistrar kWriteMem{{"write-mem", "ADDR FILE [--chunk N]",
                                  "Writes FILE to device memory in transfers of N bytes "
                                  "(default: the firmware's buffer size).",
                                  CommandNeeds::Device, runWriteMem}};
const CommandRegistrar kConfRead{{"conf-page read", "[--out FILE]",
                                  "Reads the 2048-byte configuration page.", CommandNeeds::Device,
                                  runConfPageRead}};
const CommandRegistrar kConfWrite{{"conf-page write", "FILE",
                                   "Writes FILE (at most 2048 bytes) to the configuration page.",
                                   CommandNeeds::Device, runConfPageWrite}};
const CommandRegistrar kMaxBufCmd{{"max-buf", "", "The firmware's largest transfer in bytes.",
                                   CommandNeeds::Device, runMaxBuf}};
const CommandRegistrar kFlashIdCmd{{"flash-id", "",
                                    "The flash identification bytes as 8 hex digits, in the "
                                    "order the bridge returns them.",
                                    CommandNeeds::Device, runFlashId}};

}  // namespace
}  // namespace cli
