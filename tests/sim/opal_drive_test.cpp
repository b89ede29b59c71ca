// The simulated Opal drive, driven through its numbered functions only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/opal_protocol.h"
#include "sim/opal_drive.h"

namespace {

namespace op = protocol::opal;
using sim::OpalDrive;
using sim::OpalDriveConfig;
using sim::Reply;

// The lengths 4002 and 94 and the offset 4096 in the MBR tests follow from this size and have to
// change with it.
constexpr uint32_t kBlock = 4096;  // the bridge's transfer size in these tests

// The password's length sits in byte 1 and its text starts at byte 2. An option of -1 leaves the
// option byte at zero, which gives the same bytes as option 0. The block must have room for the
// password, as the copy does not check.
std::vector<uint8_t> pwdBlock(const std::string& pwd, uint32_t length, int option = -1) {
  std::vector<uint8_t> b(length, 0);
  b[1] = uint8_t(pwd.size());
  std::memcpy(b.data() + 2, pwd.data(), pwd.size());
  if (option >= 0) b[op::kOptionByte] = uint8_t(option);
  return b;
}

// Here the length is in byte 9 and the text starts at byte 10. The password check and the locking
// range setup take this layout, the other functions used here that of pwdBlock, so the two helpers
// cannot stand in for each other.
std::vector<uint8_t> authBlock(const std::string& pwd, uint32_t length) {
  std::vector<uint8_t> b(length, 0);
  b[9] = uint8_t(pwd.size());
  std::memcpy(b.data() + 10, pwd.data(), pwd.size());
  return b;
}

// Stores the lowest byte first: 0xFFFFF becomes FF FF 0F 00.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// An MBR write block of a 4 KiB bridge: framing room reserved, data behind
// the header.
std::vector<uint8_t> mbrBlock(const std::string& pwd, uint32_t offset,
                              const std::vector<uint8_t>& data, bool last) {
  std::vector<uint8_t> b = pwdBlock(pwd, kBlock);
  // The mark is derived from the offset, so the helper builds consistent blocks; tests that need a
  // mismatch spoil the block afterwards.
  b[op::mbr::kFirstChunkByte] = offset == 0;
  b[op::mbr::kLastChunkByte] = last;
  b[op::mbr::kReserveByte] = 1;
  put32(b.data() + op::mbr::kOffsetField, offset);
  put32(b.data() + op::mbr::kLengthField, uint32_t(data.size()));
  // The data moves with the header: it starts at byte 86 for offset 0 and at byte 90 for offset
  // 4096. The copy checks no bounds, so the caller must keep the data inside the block.
  std::memcpy(b.data() + op::mbr::kChunkArea + op::mbr::headerSize(offset), data.data(),
              data.size());
  return b;
}

// Method status of a reply: -1 when it is not a method status.
int methodStatus(const Reply& r) {
  // A refused call gives -1, which matches none of the statuses the tests expect, so it cannot
  // pass for a failed method.
  if (r.status == 0) return 0;
  if (r.status != 2 || r.sense[2] != op::kSenseKey || r.sense[12] == 0) return -1;
  return r.sense[13];
}

// Sense key 0x05 is the SCSI ILLEGAL REQUEST: the call itself was refused, as opposed to a method
// that ran and failed.
bool illegalRequest(const Reply& r) { return r.status == 2 && r.sense[2] == 0x05; }

// GoogleTest builds a new fixture for each test, so ownership, failure counts and shadow data do
// not carry over from one to the next.
class OpalDriveTest : public testing::Test {
 protected:
  // Static, so that it can initialise the drive member and also give tests a second drive with the
  // same settings. The loops below count on the limit of 3, and the range case on the table of 1
  // MiB.
  static OpalDriveConfig delivered() {
    OpalDriveConfig c;
    c.present = true;
    c.msid = "MSID-OF-THE-DRIVE";
    c.tryLimit = 3;
    c.shadowSize = 1u << 20;
    return c;
  }

  // The length sent is the vector's own size, so a block of the wrong size reaches the drive's
  // length check as it is.
  Reply out(uint8_t function, const std::vector<uint8_t>& block) {
    return drive.callOut(function, block.data(), uint32_t(block.size()), kBlock);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
  uint8_t flags() {
    std::vector<uint8_t> d(op::len::kDiscovery);
    EXPECT_EQ(drive.callIn(op::fn::kGetDiscovery0, d.data(), uint32_t(d.size())).status, 0);
    return d[op::kDiscoveryFlagsByte];
  }
  // This is not a passive query: a wrong password adds to the failure count and a right one clears
  // it.
  int checkPwd(const std::string& pwd) {
    return methodStatus(out(op::fn::kCheckPwd, authBlock(pwd, op::len::kCheckPwd)));
  }
  // The MBR write step's ownership sequence.
  void takeOwnershipAndEnable(const std::string& pwd) {
    // Ends with the Locking SP active, the MBR enabled but not done, and an empty shadow table.
    // The enable comes after the activation because the drive refuses it while the Locking SP is
    // inactive.
    ASSERT_EQ(methodStatus(out(op::fn::kTakeOwnership, pwdBlock(pwd, op::len::kTakeOwnership))), 0);
    auto activate = pwdBlock(pwd, op::len::kActivateLockingSp);
    activate[op::kActivateFlagByte] = 1;
    ASSERT_EQ(methodStatus(out(op::fn::kActivateLockingSp, activate)), 0);
    ASSERT_EQ(methodStatus(out(op::fn::kLockingRangeSetup, authBlock(pwd, op::len::kLockingRangeSetup))), 0);
    ASSERT_EQ(methodStatus(out(op::fn::kSetMbrEnable, pwdBlock(pwd, op::len::kSetMbrEnable))), 0);
  }

  OpalDrive drive{delivered()};
  // Must stay equal to the MSID in delivered(), or the authentications fail.
  const std::string msid = "MSID-OF-THE-DRIVE";
};

TEST(OpalDriveAbsent, EveryFunctionIsRejected) {
  OpalDrive drive{OpalDriveConfig{}};
  std::vector<uint8_t> d(op::len::kDiscovery);
  EXPECT_TRUE(illegalRequest(drive.callIn(op::fn::kGetDiscovery0, d.data(), uint32_t(d.size()))));
  const auto block = pwdBlock("x", op::len::kCheckPwd);
  EXPECT_TRUE(illegalRequest(drive.callOut(op::fn::kCheckPwd, block.data(), op::len::kCheckPwd, kBlock)));
}

TEST_F(OpalDriveTest, DeliveredDrivePublishesItsFacts) {
  // Compared for equality, so a further flag set on a delivered drive fails the test too.
  EXPECT_EQ(flags(), op::flag::kLockingSupported);
  std::vector<uint8_t> m(op::len::kMsid);
  ASSERT_EQ(drive.callIn(op::fn::kGetMsid, m.data(), uint32_t(m.size())).status, 0);
  EXPECT_EQ(std::string(m.begin() + 2, m.begin() + 2 + m[1]), msid);
  std::vector<uint8_t> id(op::len::kIdentify);
  ASSERT_EQ(drive.callIn(op::fn::kGetIdentify, id.data(), uint32_t(id.size())).status, 0);
  // delivered() sets no model, so these 11 characters are the configuration's default.
  EXPECT_EQ(std::string(id.begin(), id.begin() + 11), "KX Opal SSD");
  std::vector<uint8_t> p(op::len::kProperties);
  ASSERT_EQ(drive.callIn(op::fn::kGetProperties, p.data(), uint32_t(p.size())).status, 0);
  // The value is little-endian. The top byte is widened to unsigned first, because shifting it by
  // 24 as an int could run into the sign bit.
  EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24, 0x10000u);
  EXPECT_EQ(checkPwd(msid), 0);
}

TEST_F(OpalDriveTest, WrongLengthOrUnknownFunctionIsAnIllegalRequest) {
  std::vector<uint8_t> d(71);
  EXPECT_TRUE(illegalRequest(drive.callIn(op::fn::kGetDiscovery0, d.data(), 71)));
  EXPECT_TRUE(illegalRequest(drive.callIn(99, d.data(), 71)));
  EXPECT_TRUE(illegalRequest(out(op::fn::kCheckPwd, authBlock(msid, 51))));
  auto shortBlock = mbrBlock(msid, 0, {1}, true);
  // The block was valid at 4096 bytes; dropping one leaves the length as the sole reason for the
  // refusal.
  shortBlock.pop_back();
  EXPECT_TRUE(illegalRequest(out(op::fn::kWriteMbr, shortBlock)));
}

TEST_F(OpalDriveTest, OwnershipShadowWriteDoneAndBothReverts) {
  takeOwnershipAndEnable(msid);
  EXPECT_EQ(flags(), op::flag::kLockingSupported | op::flag::kLockingEnabled | op::flag::kMbrEnabled);
  EXPECT_EQ(checkPwd(msid), 0);  // owned with the MSID as password

  ASSERT_EQ(methodStatus(out(op::fn::kWriteMbr, mbrBlock(msid, 0, {1, 2, 3}, false))), 0);
  // The second chunk starts at 3 because the first one brought three bytes; a later chunk has to
  // begin where the one before ended.
  ASSERT_EQ(methodStatus(out(op::fn::kWriteMbr, mbrBlock(msid, 3, {4, 5}, true))), 0);
  EXPECT_EQ(drive.state().shadow, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(drive.state().lastChunkSeen);

  ASSERT_EQ(methodStatus(out(op::fn::kMbrDone, pwdBlock(msid, op::len::kMbrDone, 1))), 0);
  EXPECT_TRUE(flags() & op::flag::kMbrDone);

  // This revert takes option 1 and the TPer revert below option 0; the opposite values are
  // refused.
  ASSERT_EQ(methodStatus(out(op::fn::kRevertLockingSp, pwdBlock(msid, op::len::kRevertLockingSp, 1))), 0);
  // The equality also shows that the enabled and done flags are gone, along with the shadow data
  // checked next.
  EXPECT_EQ(flags(), op::flag::kLockingSupported);
  EXPECT_TRUE(drive.state().shadow.empty());
  ASSERT_EQ(methodStatus(out(op::fn::kRevertTper, pwdBlock(msid, op::len::kRevertTper, 0))), 0);
  EXPECT_FALSE(drive.state().owned);
  EXPECT_EQ(checkPwd(msid), 0);
}

TEST_F(OpalDriveTest, LockingFunctionsNeedAnActiveLockingSp) {
  // Password and block length are right, so the inactive Locking SP is what makes the method fail.
  EXPECT_EQ(methodStatus(out(op::fn::kSetMbrEnable, pwdBlock(msid, op::len::kSetMbrEnable))),
            op::status::kInvalidParameter);
  EXPECT_EQ(methodStatus(out(op::fn::kRevertLockingSp, pwdBlock(msid, op::len::kRevertLockingSp, 1))),
            op::status::kInvalidParameter);
}

TEST_F(OpalDriveTest, RevertsCheckTheirOptionByte) {
  takeOwnershipAndEnable(msid);
  EXPECT_EQ(methodStatus(out(op::fn::kRevertLockingSp, pwdBlock(msid, op::len::kRevertLockingSp, 0))),
            op::status::kInvalidParameter);
  EXPECT_EQ(methodStatus(out(op::fn::kRevertTper, pwdBlock(msid, op::len::kRevertTper, 1))),
            op::status::kInvalidParameter);
  // A refused revert must leave the drive as it was, both owned and active.
  EXPECT_TRUE(drive.state().owned);
  EXPECT_TRUE(drive.state().lockingActive);
}

TEST(OpalDriveOwned, MsidNoLongerAuthenticates) {
  OpalDriveConfig c;
  c.present = true;
  // An owner password in the configuration makes the drive start out owned, with no take-ownership
  // call.
  c.ownerPassword = "owner";
  OpalDrive drive{c};
  const auto check = [&](const std::string& pwd) {
    const auto b = authBlock(pwd, op::len::kCheckPwd);
    return methodStatus(drive.callOut(op::fn::kCheckPwd, b.data(), op::len::kCheckPwd, kBlock));
  };
  EXPECT_EQ(check(c.msid), op::status::kNotAuthorized);
  EXPECT_EQ(check("owner"), 0);
  // Taking ownership authenticates with the password in the block, so once the MSID is no longer
  // the PIN the method fails like a password check.
  const auto take = pwdBlock(c.msid, op::len::kTakeOwnership);
  EXPECT_EQ(methodStatus(drive.callOut(op::fn::kTakeOwnership, take.data(), op::len::kTakeOwnership, kBlock)),
            op::status::kNotAuthorized);
}

TEST_F(OpalDriveTest, AuthorityLocksOutAfterTheTryLimitUntilPowerCycle) {
  // The third failure reaches the limit but still reads NotAuthorized; from the fourth call on the
  // correct password is refused as well.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(checkPwd("wrong"), op::status::kNotAuthorized) << i;
  EXPECT_EQ(checkPwd(msid), op::status::kAuthorityLockedOut);
  // The revert authenticates against the same authority, so it cannot be used to get round the
  // lock-out.
  EXPECT_EQ(methodStatus(out(op::fn::kRevertTper, pwdBlock(msid, op::len::kRevertTper, 0))),
            op::status::kAuthorityLockedOut);
  drive.powerCycle();
  EXPECT_EQ(checkPwd(msid), 0);
}

TEST_F(OpalDriveTest, SuccessResetsTheFailureCount) {
  EXPECT_EQ(checkPwd("wrong"), op::status::kNotAuthorized);
  EXPECT_EQ(checkPwd("wrong"), op::status::kNotAuthorized);
  // The count goes 1, 2, back to 0, then 1. Without the reset the next wrong password would be the
  // third failure, and the last check would find the authority locked out.
  EXPECT_EQ(checkPwd(msid), 0);
  EXPECT_EQ(checkPwd("wrong"), op::status::kNotAuthorized);
  EXPECT_EQ(checkPwd(msid), 0);
}

struct BadChunk {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*spoil)(std::vector<uint8_t>&);
};

TEST_F(OpalDriveTest, MbrWriteWithBadFieldsIsRefusedAndStoresNothing) {
  takeOwnershipAndEnable(msid);
  // Each entry spoils a block that is otherwise valid. The overlong length is 4096 - 56 - 30 - 7 =
  // 4003, one more than the 4002 bytes that a chunk at offset 0 can carry with framing room
  // reserved.
  const BadChunk cases[] = {
      {"offset high word", [](std::vector<uint8_t>& b) { b[op::mbr::kOffsetHighField] = 1; }},
      {"length high word", [](std::vector<uint8_t>& b) { b[op::mbr::kLengthHighField] = 1; }},
      {"longer than the block",
       [](std::vector<uint8_t>& b) { put32(b.data() + op::mbr::kLengthField, kBlock - 56 - 30 - 7); }},
      {"no framing room on a 4 KiB block", [](std::vector<uint8_t>& b) { b[op::mbr::kReserveByte] = 0; }},
      {"first-chunk mark on a later chunk",
       [](std::vector<uint8_t>& b) { put32(b.data() + op::mbr::kOffsetField, 10); }},
      {"no first-chunk mark at offset 0", [](std::vector<uint8_t>& b) { b[op::mbr::kFirstChunkByte] = 0; }},
      {"beyond the table",
       [](std::vector<uint8_t>& b) {
         b[op::mbr::kFirstChunkByte] = 0;
         // Offset 1048575 plus two data bytes ends at 1048577, one past the table of 1048576. The
         // first-chunk mark is cleared so that it agrees with the offset.
         put32(b.data() + op::mbr::kOffsetField, (1u << 20) - 1);
       }},
      {"reserve flag not 0 or 1", [](std::vector<uint8_t>& b) { b[op::mbr::kReserveByte] = 2; }},
      {"password length over 32", [](std::vector<uint8_t>& b) { b[1] = 33; }},
  };
  for (const BadChunk& c : cases) {
    auto block = mbrBlock(msid, 0, {9, 9}, true);
    c.spoil(block);
    // The overlong password gives InvalidParameter too, not NotAuthorized: the fields are judged
    // before the password is tried.
    EXPECT_EQ(methodStatus(out(op::fn::kWriteMbr, block)), op::status::kInvalidParameter) << c.name;
    EXPECT_TRUE(drive.state().shadow.empty()) << c.name;
  }
}

TEST_F(OpalDriveTest, MbrWriteFindsTheDataBehindTheHeader) {
  takeOwnershipAndEnable(msid);
  // The table up to 4096 first: chunks are contiguous from offset 0.
  ASSERT_EQ(methodStatus(out(op::fn::kWriteMbr, mbrBlock(msid, 0, std::vector<uint8_t>(4002), false))), 0);
  // 4002 + 94 = 4096, which brings the table to the offset where the next chunk has to start.
  ASSERT_EQ(methodStatus(out(op::fn::kWriteMbr, mbrBlock(msid, 4002, std::vector<uint8_t>(94), false))), 0);
  auto block = mbrBlock(msid, 4096, {0xAB, 0xCD}, false);
  // Checks the helper before the drive: the header for offset 4096 takes 34 bytes behind the 56
  // bytes in front of the chunk area, which puts the data at byte 90.
  EXPECT_EQ(block[56 + 34], 0xAB);
  ASSERT_EQ(methodStatus(out(op::fn::kWriteMbr, block)), 0);
  ASSERT_EQ(drive.state().shadow.size(), 4098u);
  EXPECT_EQ(drive.state().shadow[4096], 0xAB);
  EXPECT_EQ(drive.state().shadow[4097], 0xCD);
  EXPECT_EQ(drive.state().shadow[0], 0);
}

TEST_F(OpalDriveTest, ShadowChunksRunFromZeroWithoutGapsAndDoneNeedsTheLastOne) {
  takeOwnershipAndEnable(msid);
  const auto write = [&](uint32_t offset, std::vector<uint8_t> data, bool last) {
    return methodStatus(out(op::fn::kWriteMbr, mbrBlock(msid, offset, data, last)));
  };
  const auto done = [&] { return methodStatus(out(op::fn::kMbrDone, pwdBlock(msid, op::len::kMbrDone, 1))); };
  EXPECT_EQ(write(3, {7}, false), op::status::kInvalidParameter) << "no write started at 0";
  EXPECT_TRUE(drive.state().shadow.empty());
  // The request is well formed but comes too early, hence Fail and not InvalidParameter.
  EXPECT_EQ(done(), op::status::kFail) << "nothing written";

  ASSERT_EQ(write(0, {1, 2, 3}, false), 0);
  // Three bytes are stored, so 3 is the one offset that continues the write: 5 would leave a gap,
  // and 2 would overlap.
  EXPECT_EQ(write(5, {9}, false), op::status::kInvalidParameter) << "gap";
  EXPECT_EQ(write(2, {9}, false), op::status::kInvalidParameter) << "overlap";
  EXPECT_EQ(done(), op::status::kFail) << "last chunk missing";
  EXPECT_FALSE(drive.state().mbrDone);
  ASSERT_EQ(write(3, {4}, false), 0);
  // Starting again at 0 overwrites without clearing: 1 2 3 4 becomes 5 6 3 4, and the next chunk
  // makes it 5 6 7 4.
  ASSERT_EQ(write(0, {5, 6}, false), 0) << "a write may start again at 0";
  ASSERT_EQ(write(2, {7}, true), 0);
  EXPECT_EQ(drive.state().shadow, (std::vector<uint8_t>{5, 6, 7, 4}));
  // Offset 3 would follow on from the last chunk, but its mark closed the write, so just a new
  // start at 0 would be accepted.
  EXPECT_EQ(write(3, {9}, false), op::status::kInvalidParameter) << "the write has ended";
  EXPECT_EQ(done(), 0);
  EXPECT_TRUE(drive.state().mbrDone);
}

TEST_F(OpalDriveTest, TakeOwnershipAuthenticatesWithThePasswordSent) {
  const auto take = [&](const std::string& pwd) {
    return methodStatus(out(op::fn::kTakeOwnership, pwdBlock(pwd, op::len::kTakeOwnership)));
  };
  EXPECT_EQ(take("NOT-THE-MSID"), op::status::kNotAuthorized);
  EXPECT_FALSE(drive.state().owned);
  EXPECT_EQ(drive.state().sidTries, 1u);
  // This success also clears the one failure so far, which is why three more wrong takes are
  // needed below to reach the limit.
  EXPECT_EQ(checkPwd(msid), 0) << "the SID PIN is still the MSID";
  EXPECT_EQ(take("NOT-THE-MSID"), op::status::kNotAuthorized);
  EXPECT_EQ(take("NOT-THE-MSID"), op::status::kNotAuthorized);
  EXPECT_EQ(take("NOT-THE-MSID"), op::status::kNotAuthorized);
  EXPECT_EQ(take(msid), op::status::kAuthorityLockedOut) << "failed takes count towards the limit";
  drive.powerCycle();
  EXPECT_EQ(take(msid), 0);
  EXPECT_TRUE(drive.state().owned);
}

TEST(OpalDriveGarbage, AnswersWhatTheBenchAsksFor) {
  OpalDriveConfig c;
  c.present = true;
  // 40 is more than the 32 characters an MSID may have. The drive has to report it unchanged and
  // with good status, so that a caller's own check is what meets it.
  c.msidLengthAnswer = 40;
  c.garbageDiscovery = true;
  OpalDrive drive{c};
  std::vector<uint8_t> m(op::len::kMsid), d(op::len::kDiscovery);
  ASSERT_EQ(drive.callIn(op::fn::kGetMsid, m.data(), uint32_t(m.size())).status, 0);
  EXPECT_EQ(m[1], 40);
  ASSERT_EQ(drive.callIn(op::fn::kGetDiscovery0, d.data(), uint32_t(d.size())).status, 0);
  EXPECT_EQ(d[2], 0xFF);
}

TEST_F(OpalDriveTest, StateTextRoundTripsAndRejectsMalformedLines) {
  takeOwnershipAndEnable(msid);
  // Leaves a failure count of 1, so the round trip also covers a value that differs from a new
  // drive's.
  EXPECT_EQ(checkPwd("wrong"), op::status::kNotAuthorized);
  OpalDrive copy{delivered()};
  std::string error;
  ASSERT_TRUE(copy.loadStateText(drive.stateText(), &error)) << error;
  EXPECT_TRUE(copy.state() == drive.state());

  const std::string good = drive.stateText();
  // The long PIN is 33 bytes in hex, one over the limit. The last two entries begin with valid
  // lines, so they also show whether lines read before the error leave a trace.
  const std::string bads[] = {"owned 2\n", "sid_pin 0g\n", "colour blue\n", "sid_tries\n",
                              "locked 1 extra\n",
                              "sid_pin 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00\n",
                              "",                                            // empty file
                              good.substr(0, good.rfind("next_chunk_offset")),  // cut short
                              good + "locked 0\n"};                          // a key twice
  for (const std::string& bad : bads) {
    OpalDrive fresh{delivered()};
    EXPECT_FALSE(fresh.loadStateText(bad, &error)) << bad;
    // A refused text must change nothing, so the drive still equals a new one.
    EXPECT_TRUE(fresh.state() == OpalDrive{delivered()}.state()) << bad;
  }
  OpalDrive fresh{delivered()};
  EXPECT_FALSE(fresh.loadStateText("", &error));
  EXPECT_NE(error.find("(the file is incomplete)"), std::string::npos) << error;
}

}  // namespace
