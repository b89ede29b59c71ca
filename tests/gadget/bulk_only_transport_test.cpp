// Bulk-only transport in front of a simulated bridge, fed byte streams as a
// host would send them: the thirteen host/device cases, invalid CBWs,
// sense after a failed command, several logical units, short transfers and
// a reset in the middle of a command.
#include <gtest/gtest.h>

#include <memory>

#include "bot_host.h"
#include "bridge_unit.h"
#include "cdrom_unit.h"
#include "lun_table.h"
#include "sim/bridge.h"

using gadgettest::cbw;
using gadgettest::drive;
using gadgettest::Wire;

namespace {

const std::vector<uint8_t> kTestUnitReady = {0x00, 0, 0, 0, 0, 0};
std::vector<uint8_t> inquiry(uint8_t allocation) { return {0x12, 0, 0, 0, allocation, 0}; }
std::vector<uint8_t> requestSense() { return {0x03, 0, 0, 0, 18, 0}; }
std::vector<uint8_t> write10(uint16_t blocks) {
  return {0x2A, 0, 0, 0, 0, 8, 0, uint8_t(blocks >> 8), uint8_t(blocks), 0};
}
// A vendor read (opcode E2) of the flash identification: code C2 in byte 4,
// length 4 little-endian in bytes 12-15.
std::vector<uint8_t> flashIdRead() {
  return {0xE2, 0, 0, 0, 0xC2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
}

class BulkOnly : public ::testing::Test {
 protected:
  explicit BulkOnly(bool withCdrom = false) : bridge(sim::BridgeConfig{}) {
    units.add(std::make_unique<gadget::BridgeUnit>(bridge));
    if (withCdrom) units.add(std::make_unique<gadget::CdromUnit>(bridge, std::vector<uint8_t>(5000, 0x43)));
    transport = std::make_unique<gadget::BulkOnlyTransport>(units);
  }
  Wire send(std::deque<std::vector<uint8_t>> packets) { return drive(*transport, std::move(packets)); }

  sim::Bridge bridge;
  gadget::LunTable units;
  std::unique_ptr<gadget::BulkOnlyTransport> transport;
};

TEST_F(BulkOnly, InquiryMovesDataAndEchoesTheTag) {
  const Wire w = send({cbw(0xA1B2C3D4, 36, true, 0, inquiry(36))});
  EXPECT_EQ(w.events, (std::vector<std::string>{"data", "csw"}));
  ASSERT_EQ(w.dataIn.size(), 36u);
  EXPECT_EQ(std::string(w.dataIn.begin() + 16, w.dataIn.begin() + 22), "KX5530");
  EXPECT_EQ(w.csw.tag, 0xA1B2C3D4u);
  EXPECT_EQ(w.csw.status, 0);
  EXPECT_EQ(w.csw.residue, 0u);
}

TEST_F(BulkOnly, HostAndDeviceExpectationsResolveAsTheThirteenCases) {
  struct Case {
    const char* what;
    uint32_t hostLength;
    bool in;
    std::vector<uint8_t> cb;
    size_t dataOut;  // bytes the host sends after the CBW
    std::vector<std::string> events;
    uint8_t status;
    uint32_t residue;
  };
  const Case cases[] = {
      {"1 Hn=Dn", 0, false, kTestUnitReady, 0, {"csw"}, 0, 0},
      {"2 Hn<Di", 0, true, inquiry(36), 0, {"csw"}, 2, 0},
      {"3 Hn<Do", 0, false, write10(1), 0, {"csw"}, 2, 0},
      {"4 Hi>Dn", 16, true, kTestUnitReady, 0, {"halt-in", "csw"}, 0, 16},
      {"5 Hi>Di", 64, true, inquiry(36), 0, {"data", "halt-in", "csw"}, 0, 28},
      {"6 Hi=Di", 36, true, inquiry(36), 0, {"data", "csw"}, 0, 0},
      {"7 Hi<Di", 18, true, inquiry(36), 0, {"halt-in", "csw"}, 2, 0},
      // 8 and 13: the stalled bulk-out takes none of the host's data.
      {"8 Ho<>Di", 36, false, inquiry(36), 0, {"halt-out", "csw"}, 2, 0},
      {"9 Ho>Dn", 8, false, kTestUnitReady, 8, {"csw"}, 0, 8},
      {"10 Hi<>Do", 512, true, write10(1), 0, {"halt-in", "csw"}, 2, 0},
      {"11 Ho>Do", 1024, false, write10(1), 1024, {"csw"}, 0, 512},
      {"12 Ho=Do", 512, false, write10(1), 512, {"csw"}, 0, 0},
      {"13 Ho<Do", 512, false, write10(2), 0, {"halt-out", "csw"}, 2, 0},
  };
  for (const Case& c : cases) {
    gadget::BulkOnlyTransport t(units);
    std::deque<std::vector<uint8_t>> packets{cbw(7, c.hostLength, c.in, 0, c.cb)};
    if (c.dataOut) packets.push_back(std::vector<uint8_t>(c.dataOut, 0x5A));
    const Wire w = drive(t, packets);
    EXPECT_EQ(w.events, c.events) << c.what;
    EXPECT_EQ(w.csw.status, c.status) << c.what;
    EXPECT_EQ(w.csw.residue, c.residue) << c.what;
    EXPECT_EQ(w.csw.tag, 7u) << c.what;
  }
}

TEST_F(BulkOnly, InvalidOrMeaninglessCbwStallsBothPipesUntilReset) {
  auto badSignature = cbw(1, 36, true, 0, inquiry(36));
  badSignature[3] = 0x44;
  auto reservedFlags = cbw(1, 36, true, 0, inquiry(36));
  reservedFlags[12] |= 0x01;
  auto longCb = cbw(1, 36, true, 0, inquiry(36));
  longCb[14] = 17;
  auto tooLong = cbw(1, 36, true, 0, inquiry(36));
  tooLong.push_back(0);
  auto tooShort = cbw(1, 36, true, 0, inquiry(36));
  tooShort.pop_back();
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"wrong signature", badSignature},
      {"30 bytes", tooShort},
      {"32 bytes", tooLong},
      {"zero-length packet", {}},
      {"CB length 0", cbw(1, 0, false, 0, {})},
      {"CB length 17", longCb},
      {"reserved flag bits", reservedFlags},
  };
  for (const auto& [what, packet] : cases) {
    gadget::BulkOnlyTransport t(units);
    Wire w = drive(t, {packet});
    EXPECT_EQ(w.events, std::vector<std::string>{"halt-both"}) << what;
    // A valid CBW before the reset is refused the same way.
    w = drive(t, {cbw(2, 36, true, 0, inquiry(36))});
    EXPECT_EQ(w.events, std::vector<std::string>{"halt-both"}) << what;
    EXPECT_TRUE(t.needsReset()) << what;
    t.reset();
    w = drive(t, {cbw(3, 36, true, 0, inquiry(36))});
    EXPECT_EQ(w.events, (std::vector<std::string>{"data", "csw"})) << what;
  }
  EXPECT_TRUE(bridge.trace().size() == cases.size()) << "only the INQUIRYs after the resets ran";
}

TEST_F(BulkOnly, FailedCommandKeepsItsSenseForRequestSense) {
  // A vendor command this firmware does not know: CHECK CONDITION.
  std::vector<uint8_t> unknown = flashIdRead();
  unknown[4] = 0x7E;
  Wire w = send({cbw(1, 4, true, 0, unknown)});
  EXPECT_EQ(w.events, (std::vector<std::string>{"halt-in", "csw"}));
  EXPECT_EQ(w.csw.status, 1);
  EXPECT_EQ(w.csw.residue, 4u);

  w = send({cbw(2, 18, true, 0, requestSense())});
  ASSERT_EQ(w.dataIn.size(), 18u);
  EXPECT_EQ(w.dataIn[0], 0x70);
  EXPECT_EQ(w.dataIn[2] & 0x0F, 0x05);  // ILLEGAL REQUEST
  EXPECT_EQ(w.dataIn[12], 0x20);        // invalid command operation code
  EXPECT_EQ(w.csw.status, 0);

  // Asked for once, it is gone.
  w = send({cbw(3, 18, true, 0, requestSense())});
  EXPECT_EQ(w.dataIn[2] & 0x0F, 0x00);
}

TEST_F(BulkOnly, VendorCommandsReachTheBridge) {
  const Wire w = send({cbw(9, 4, true, 0, flashIdRead())});
  EXPECT_EQ(w.csw.status, 0);
  ASSERT_EQ(w.dataIn.size(), 4u);
  EXPECT_EQ(gadgettest::le32(w.dataIn.data()), bridge.config().jedecId);
}

// A register write (E3, code 23) carries its data out; a register read
// (E2, code A2) brings it back: scratch register 14 of a "2.02" bridge.
TEST_F(BulkOnly, VendorDataOutReachesTheBridge) {
  const std::vector<uint8_t> write = {0xE3, 0, 0, 0, 0x23, 0, 0, 0, 0xF8, 0, 0x70, 0xB3, 4, 0, 0, 0};
  const std::vector<uint8_t> read = {0xE2, 0, 0, 0, 0xA2, 0, 0, 0, 0xF8, 0, 0x70, 0xB3, 4, 0, 0, 0};
  Wire w = send({cbw(1, 4, false, 0, write), {0x78, 0x56, 0x34, 0x12}});
  EXPECT_EQ(w.events, std::vector<std::string>{"csw"});
  EXPECT_EQ(w.csw.status, 0);
  w = send({cbw(2, 4, true, 0, read)});
  EXPECT_EQ(w.dataIn, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
}

TEST_F(BulkOnly, DriverFaultInTheBridgeIsAPhaseError) {
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::DriverError;
  fault.code = 1117;
  bridge.addFault(fault);
  const Wire w = send({cbw(4, 36, true, 0, inquiry(36))});
  EXPECT_EQ(w.events, (std::vector<std::string>{"halt-in", "csw"}));
  EXPECT_EQ(w.csw.status, 2);
}

TEST_F(BulkOnly, ShortDataOutIsAPhaseErrorNotACrash) {
  for (size_t got : {size_t(0), size_t(100), size_t(511)}) {
    gadget::BulkOnlyTransport t(units);
    const Wire w = drive(t, {cbw(5, 512, false, 0, write10(1)), std::vector<uint8_t>(got, 1)});
    EXPECT_EQ(w.events, std::vector<std::string>{"csw"}) << got;
    EXPECT_EQ(w.csw.status, 2) << got;
  }
}

TEST_F(BulkOnly, ResetInTheMiddleOfACommandStartsOver) {
  // A write whose data never comes: the host resets instead.
  Wire w = send({cbw(1, 1024, false, 0, write10(2))});
  EXPECT_TRUE(w.events.empty());
  transport->reset();
  w = send({cbw(2, 36, true, 0, inquiry(36))});
  EXPECT_EQ(w.events, (std::vector<std::string>{"data", "csw"}));
  EXPECT_EQ(w.csw.tag, 2u);

  // A data-in phase the host never collected.
  transport->received(cbw(3, 36, true, 0, inquiry(36)).data(), 31);
  EXPECT_EQ(transport->next().step, gadget::BulkOnlyTransport::Step::Send);
  transport->reset();
  w = send({cbw(4, 0, false, 0, kTestUnitReady)});
  EXPECT_EQ(w.csw.tag, 4u);
  EXPECT_EQ(w.csw.status, 0);
}

TEST_F(BulkOnly, OversizedTransferIsRefusedWithoutAllocating) {
  const Wire w = send({cbw(6, 0xFFFFFFF0u, true, 0, inquiry(36))});
  EXPECT_EQ(w.events, (std::vector<std::string>{"halt-in", "csw"}));
  EXPECT_EQ(w.csw.status, 2);
}

class BulkOnlyWithCdrom : public BulkOnly {
 protected:
  BulkOnlyWithCdrom() : BulkOnly(true) {}
};

TEST_F(BulkOnlyWithCdrom, SecondUnitIsACdromAndAThirdDoesNotExist) {
  EXPECT_EQ(units.maxLun(), 1);
  Wire w = send({cbw(1, 36, true, 1, inquiry(36))});
  ASSERT_EQ(w.dataIn.size(), 36u);
  EXPECT_EQ(w.dataIn[0], 0x05);
  EXPECT_EQ(w.dataIn[1] & 0x80, 0x80);

  // READ CAPACITY(10): last block 2 (5000 bytes in 2048-byte blocks), block size 2048.
  w = send({cbw(2, 8, true, 1, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
  EXPECT_EQ(w.dataIn, (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 8, 0}));
  // READ(10) of one 2048-byte block.
  w = send({cbw(3, 2048, true, 1, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0})});
  ASSERT_EQ(w.dataIn.size(), 2048u);
  EXPECT_EQ(w.dataIn[0], 0x43);

  w = send({cbw(4, 36, true, 2, inquiry(36))});
  EXPECT_EQ(w.dataIn.at(0), 0x7F);  // no unit here
  w = send({cbw(5, 0, false, 2, kTestUnitReady)});
  EXPECT_EQ(w.csw.status, 1);
  w = send({cbw(6, 18, true, 2, requestSense())});
  EXPECT_EQ(w.dataIn.at(12), 0x25);  // logical unit not supported
}

}  // namespace
