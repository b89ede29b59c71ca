// Faults injected by the simulated bridge: which requests they hit, how
// they are counted, and that read corruption follows the seed.
#include <gtest/gtest.h>

#include "vendor_request.h"

using namespace simtest;
namespace cmd = protocol::cmd;

namespace {

// Each test puts a single fault on a bridge, through its config or addFault, sends requests and
// compares the replies, the hit counter and the bridge's state. A fault lets the first skip
// matching requests pass and then hits count of them; a count of -1 does not run out, and a
// command of -1 names no particular command. The kinds act at different moments: Restart before
// the command runs, LostCompletion after it, and the read kinds on the returned data. This helper
// fills the common fields only, so a test that needs a certain code or status sets it afterwards.
sim::FaultSpec fault(sim::FaultSpec::Kind kind, int command, int skip, int count) {
  sim::FaultSpec f;
  f.kind = kind;
  f.command = command;
  f.skip = skip;
  f.count = count;
  return f;
}

// A small probe request for the tests that look only at the reply. The length must be 4, since the
// bridge refuses this command with another length such as 8.
sim::Reply readId(sim::Bridge& bridge) {
  std::vector<uint8_t> id(4);
  return readCommand(bridge, cmd::kFlashId, 0, id);
}

TEST(FaultInjection, DriverErrorHitsCountRequestsAfterSkip) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  // With skip 1 and count 2, the first of five requests passes, the second and third fail, and the
  // last two pass again.
  auto f = fault(sim::FaultSpec::Kind::DriverError, cmd::kFlashId, 1, 2);
  f.code = 1117;
  bridge.addFault(f);

  std::vector<int32_t> errors;
  for (int i = 0; i < 5; ++i) errors.push_back(readId(bridge).transportError);
  EXPECT_EQ(errors, (std::vector<int32_t>{0, 1117, 1117, 0, 0}));
  // One element for the one fault. The skipped request matched but is not counted as a hit.
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{2});
  // Index 1 is the second request, so the trace records failed requests too.
  EXPECT_EQ(bridge.trace()[1].transportError, 1117);
}

TEST(FaultInjection, FaultOnlyMatchesItsCommand) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  bridge.addFault(fault(sim::FaultSpec::Kind::DriverError, cmd::kMaxBufSize, 0, -1));
  EXPECT_EQ(readId(bridge).transportError, 0);
  // A plain INQUIRY with an allocation length of 36. It carries no vendor command code, so a fault
  // bound to one must not match it.
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t data[36];
  EXPECT_EQ(bridge.execute(inquiry, 6, sim::Direction::In, data, 36).transportError, 0);
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{0});
}

TEST(FaultInjection, StatusFaultIsPersistentWithCountMinusOne) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  auto f = fault(sim::FaultSpec::Kind::Status, -1, 0, -1);
  f.status = sim::kStatusBusy;
  bridge.addFault(f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readId(bridge).status, sim::kStatusBusy);
  // Hits are still counted when the fault has no limit.
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{3});

  // The counters go away together with the faults, so they have to be read before this call.
  bridge.clearFaults();
  EXPECT_EQ(readId(bridge).status, sim::kStatusGood);
  EXPECT_TRUE(bridge.faultHits().empty());
}

TEST(FaultInjection, CheckConditionFaultCarriesSense) {
  sim::BridgeConfig config;
  // No status is set here, so the test relies on CHECK CONDITION being the default of a Status
  // fault.
  config.faults = {fault(sim::FaultSpec::Kind::Status, cmd::kFlashId, 0, 1)};
  sim::Bridge bridge(config);
  const sim::Reply reply = readId(bridge);
  EXPECT_EQ(reply.status, sim::kStatusCheckCondition);
  EXPECT_EQ(reply.sense[0], 0x70);
  // A key of 0 would mean no sense; which error key is used is left open.
  EXPECT_NE(reply.sense[2], 0);
}

// Reads the same flash range twice: the first read is corrupted.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> corruptedRead(uint64_t seed) {
  sim::BridgeConfig config;
  config.seed = seed;
  config.faults = {fault(sim::FaultSpec::Kind::CorruptRead, cmd::kMemRead, 0, 1)};
  sim::Bridge bridge(config);
  std::vector<uint8_t> first(4096), second(4096);
  // EXPECT is needed in this function: gtest's ASSERT macros return without a value, which does
  // not compile where a pair is returned.
  EXPECT_EQ(readCommand(bridge, cmd::kMemRead, protocol::kFlashWindow, first).status, sim::kStatusGood);
  EXPECT_EQ(readCommand(bridge, cmd::kMemRead, protocol::kFlashWindow, second).status, sim::kStatusGood);
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{1});
  return {first, second};
}

// Walks the length of a, so b must be at least as long. Both are 4096 bytes here.
size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(FaultInjection, CorruptReadFlipsOneByteOnceAndFollowsTheSeed) {
  const auto [corrupt, clean] = corruptedRead(42);
  EXPECT_EQ(clean, std::vector<uint8_t>(4096, 0xFF));
  EXPECT_EQ(differingBytes(corrupt, clean), 1u);

  EXPECT_EQ(corruptedRead(42).first, corrupt);   // same seed, same flip
  // One changed byte in 4096 has far fewer outcomes than there are 64-bit seeds, so some seeds
  // must share a flip. This holds for the pair 42 and 43, not for any two seeds.
  EXPECT_NE(corruptedRead(43).first, corrupt);   // another seed, another flip
}

// A reset under the command: the command never runs and the bridge leaves.
TEST(FaultInjection, RestartDropsTheBridgeBeforeTheCommandRuns) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  // Skip 1 lets the first write through, which puts a known 1 in the register before the fault
  // strikes.
  auto f = fault(sim::FaultSpec::Kind::Restart, cmd::kRegWrite, 1, 1);
  f.code = 1167;
  bridge.addFault(f);
  const uint32_t track = bridge.miscRegBase() + protocol::reg::kTrackId;
  ASSERT_EQ(writeCommand(bridge, cmd::kRegWrite, track, le32(1)).transportError, 0);
  EXPECT_FALSE(bridge.takeRestartRequest());
  EXPECT_EQ(writeCommand(bridge, cmd::kRegWrite, track, le32(2)).transportError, 1167);
  // Still the value of the first write; a 2 would mean that the failed command had run.
  EXPECT_EQ(bridge.readRegister(track), 1u);
  EXPECT_TRUE(bridge.takeRestartRequest());
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{1});
}

// The command runs, its completion is lost: a retry meets a bridge that has
// already done the work.
TEST(FaultInjection, LostCompletionRunsTheCommandAndFailsTheRequest) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  bridge.addFault(fault(sim::FaultSpec::Kind::LostCompletion, cmd::kEfuseWrite, 0, 1));
  const sim::Reply lost = writeCommand(bridge, cmd::kEfuseWrite, 0x80, {0x12});
  // The test sets no code, so this value comes from the simulator.
  EXPECT_EQ(lost.transportError, 31);
  EXPECT_EQ(bridge.efuse()[0x80], 0x12);  // programmed all the same
  EXPECT_FALSE(bridge.takeRestartRequest());
  // The retry finds the byte programmed: programming only clears bits.
  ASSERT_EQ(writeCommand(bridge, cmd::kEfuseWrite, 0x80, {0x34}).transportError, 0);
  // 0x12 & 0x34 is 0x10: only the bit set in both values survives. A retry with the same value
  // would leave the byte as it was.
  EXPECT_EQ(bridge.efuse()[0x80], 0x12 & 0x34);
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{1});
}

// The data phase ends early: the leading bytes are the flash's, the rest
// of the buffer is zero, and the residue says how many did not arrive.
TEST(FaultInjection, ShortReadReportsItsResidue) {
  sim::BridgeConfig config;
  config.faults = {fault(sim::FaultSpec::Kind::ShortRead, cmd::kMemRead, 0, 1)};
  sim::Bridge bridge(config);
  // 0xAA is neither the erased 0xFF nor the zero fill, so a byte that the read left untouched
  // would be noticed.
  std::vector<uint8_t> data(4096, 0xAA);
  const sim::Reply shortReply = readCommand(bridge, cmd::kMemRead, protocol::kFlashWindow, data);
  EXPECT_EQ(shortReply.status, sim::kStatusGood);
  // With a residue of 0 the checks on the missing tail would pass without testing anything. A
  // residue of 1000, for example, means that 3096 bytes arrived.
  ASSERT_GT(shortReply.residue, 0u);
  const size_t arrived = data.size() - shortReply.residue;
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + arrived), std::vector<uint8_t>(arrived, 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + arrived, data.end()), std::vector<uint8_t>(shortReply.residue, 0));
  EXPECT_EQ(readCommand(bridge, cmd::kMemRead, protocol::kFlashWindow, data).residue, 0u);
}

TEST(FaultInjection, CorruptReadLeavesWritesAlone) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  // Must come before addFault: the unlock is itself a read, so the fault would corrupt it and the
  // counter would not stay at 0.
  ASSERT_EQ(unlockWrites(bridge).status, sim::kStatusGood);
  bridge.addFault(fault(sim::FaultSpec::Kind::CorruptRead, -1, 0, -1));
  ASSERT_EQ(writeMemory(bridge, protocol::kParamWindow, pattern(4096, 5)).status, sim::kStatusGood);
  EXPECT_EQ(bridge.paramWindow(), pattern(4096, 5));
  EXPECT_EQ(bridge.faultHits(), std::vector<int>{0});
}

}  // namespace
