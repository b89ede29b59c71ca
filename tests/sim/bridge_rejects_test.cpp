// The simulated firmware rejects what real firmware rejects: CHECK
// CONDITION with ILLEGAL REQUEST sense, and no change to its memory.
#include <gtest/gtest.h>

#include <functional>

#include "vendor_request.h"

using namespace simtest;
namespace cmd = protocol::cmd;

namespace {

// Runs a table of bad requests, each against a fresh bridge, and checks how each is refused. A row
// supplies a name, the expected additional sense code and a callable that sends the request and
// returns its reply. The one parameterised test builds the bridge, unlocks writes, runs the
// callable, then checks status, sense and flash. The unlock must come first: on a locked bridge a
// flash write gets a data protect error, which would hide the defect the row is about. The size
// constants feed both the config and the rows, so boundary rows move with the limits.
constexpr uint32_t kFlashSize = 1u << 20;
constexpr uint32_t kMaxBuf = 0x8000;

struct RejectCase {
  const char* name;
  // Expected byte 12 of the sense data. The sense key is the same for all rows, so the test checks
  // it and the row does not carry it.
  uint8_t asc;
  std::function<sim::Reply(sim::Bridge&)> run;
};

// The bytes read are dropped with the local buffer, so this suits rows where only the reply
// matters.
sim::Reply readBytes(sim::Bridge& b, uint8_t code, uint32_t param, size_t length) {
  std::vector<uint8_t> data(length);
  return readCommand(b, code, param, data);
}

const RejectCase kCases[] = {
    {"unknown opcode", sim::kAscInvalidCommandOpcode,
     [](sim::Bridge& b) {
       // The other nine bytes are zero and no data phase is asked for, which leaves the opcode as
       // the thing to refuse.
       const uint8_t cdb[10] = {0xFF};
       return b.execute(cdb, sizeof cdb, sim::Direction::None, nullptr, 0);
     }},
    {"unknown vendor command", sim::kAscInvalidCommandOpcode,
     [](sim::Bridge& b) { return readBytes(b, 0x77, 0, 4); }},
    {"read command sent with the write opcode", sim::kAscInvalidCommandOpcode,
     [](sim::Bridge& b) { return writeCommand(b, cmd::kFlashId, 0, le32(0)); }},
    {"command the firmware rejects", sim::kAscInvalidCommandOpcode,
     [](sim::Bridge& b) { return readBytes(b, cmd::kMaxBufSize, protocol::kMaxBufSelector, 4); }},
    {"unaligned write address", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // 0x800 is half a 4096-byte page. The data repeats the same address, so the mismatch tested
       // in the next row cannot be the cause here.
       return writeCommand(b, cmd::kMemWriteAddr, protocol::kFlashWindow + 0x800,
                           le32(protocol::kFlashWindow + 0x800));
     }},
    {"write address data differs from parameter", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       return writeCommand(b, cmd::kMemWriteAddr, protocol::kFlashWindow, le32(0));
     }},
    {"memory write without address", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return writeCommand(b, cmd::kMemWriteData, 0, pattern(4096, 1)); }},
    {"second memory write after one address", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       (void)writeMemory(b, protocol::kFlashWindow, pattern(4096, 1));
       // One address command allows one data write, and writeMemory has already used it up, so
       // this data has nowhere to go.
       return writeCommand(b, cmd::kMemWriteData, 0, pattern(4096, 2));
     }},
    {"memory write of part of a page", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return writeMemory(b, protocol::kFlashWindow, pattern(2048, 1)); }},
    {"memory write above the buffer size", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return writeMemory(b, protocol::kFlashWindow, pattern(kMaxBuf + 4096, 1)); }},
    {"memory write past the flash end", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // Starts on the last page, which is valid, and runs one page over: offset 0xFF000 plus
       // 0x2000 ends at 0x101000, past the flash size of 0x100000.
       return writeMemory(b, protocol::kFlashWindow + kFlashSize - 4096, pattern(8192, 1));
     }},
    {"memory write to an unlock block", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // The mask rounds the block's address down to a page boundary, so the write is not refused
       // for its alignment.
       return writeMemory(b, protocol::kUnlockBlockFlash.address & ~0xFFFu, pattern(4096, 1));
     }},
    {"memory read outside known memory", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kMemRead, 0x10000000, 16); }},
    {"memory read across the parameter window end", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kMemRead, protocol::kParamWindow + 4000, 200); }},
    {"memory read past the flash end", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kMemRead, protocol::kFlashWindow + kFlashSize - 4, 8); }},
    {"memory read above the buffer size", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kMemRead, protocol::kFlashWindow, kMaxBuf + 4096); }},
    {"register read of 3 bytes", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kRegRead, protocol::kUsb3LinkStateReg, 3); }},
    {"flash id with the wrong length", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) { return readBytes(b, cmd::kFlashId, 0, 8); }},
    {"transfer length differs from the CDB", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // The CDB announces 4 bytes while the transfer is set up for 8.
       const Cdb cdb = vendorCdb(protocol::kOpRead, cmd::kFlashId, 0, 4);
       uint8_t data[8];
       return b.execute(cdb.data(), cdb.size(), sim::Direction::In, data, 8);
     }},
    {"read command with data out", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // Both lengths are 4 here, so only the direction disagrees with the command.
       const Cdb cdb = vendorCdb(protocol::kOpRead, cmd::kFlashId, 0, 4);
       uint8_t data[4];
       return b.execute(cdb.data(), cdb.size(), sim::Direction::Out, data, 4);
     }},
    {"short vendor CDB", sim::kAscInvalidFieldInCdb,
     [](sim::Bridge& b) {
       // Only the first 12 bytes of this CDB are passed on. Its transfer length of 0 agrees with
       // the absent data phase.
       const Cdb cdb = vendorCdb(protocol::kOpRead, cmd::kFlashId, 0, 0);
       return b.execute(cdb.data(), 12, sim::Direction::None, nullptr, 0);
     }},
};

class BridgeRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(BridgeRejects, AnswersIllegalRequestAndKeepsMemory) {
  sim::BridgeConfig config;
  config.flashSize = kFlashSize;
  config.maxBufSize = kMaxBuf;
  // Needed by the row for a command the firmware rejects, which expects the invalid opcode code
  // for this command.
  config.rejectedCommands = {cmd::kMaxBufSize};
  sim::Bridge bridge(config);
  ASSERT_EQ(unlockWrites(bridge).status, sim::kStatusGood);
  // A copy, because flash() gives access to the live storage and a reference would compare the
  // memory with itself.
  const std::vector<uint8_t> flashBefore = bridge.flash();

  const sim::Reply reply = GetParam().run(bridge);

  // A refusal is an answer from the device, so the transport itself must report success.
  EXPECT_EQ(reply.transportError, 0);
  ASSERT_EQ(reply.status, sim::kStatusCheckCondition);
  // 0x70 marks current errors in fixed format, the layout in which the sense key is in byte 2 and
  // the additional code in byte 12.
  EXPECT_EQ(reply.sense[0], 0x70);
  EXPECT_EQ(reply.sense[2], sim::kSenseIllegalRequest);
  EXPECT_EQ(reply.sense[12], GetParam().asc);
  // The one case that writes a page first changes the first page only.
  EXPECT_TRUE(std::equal(flashBefore.begin() + 4096, flashBefore.end(), bridge.flash().begin() + 4096));
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgeRejects, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "short vendor CDB" becomes short_vendor_CDB. Names must stay unique
                           // after this change, and the cast keeps isalnum away from negative char
                           // values.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(uint8_t(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
