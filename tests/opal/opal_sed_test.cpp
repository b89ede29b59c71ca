// OpalSed_p on the simulated bridge: drive facts, MBR clean, password
// removal with lock-out, and where method statuses end up.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "opal/opal_sed.h"
#include "opal/opal_sed_p.h"
#include "opal_sim_fixture.h"
#include "protocol/opal_protocol.h"

namespace {

namespace op = protocol::opal;

// The text must fit into p.bytes; its length is stored in one byte.
OpalPassword password(const std::string& text) {
  OpalPassword p;
  p.length = uint8_t(text.size());
  std::copy(text.begin(), text.end(), p.bytes.begin());
  return p;
}

using OpalSedTest = OpalSimTest;

TEST_F(OpalSedTest, DriveWithoutOpalFailsDiscovery) {
  useOpalDrive(sim::OpalDriveConfig{});
  LogCapture log;
  OpalSed opal;
  // Both outputs start as true, so finding false proves that the failing call wrote them.
  bool enabled = true, msidOk = true;
  EXPECT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), 1);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(msidOk);
  // The failure is logged on two levels, first by the reader of the drive facts and then by its
  // caller, with the same status 1.
  EXPECT_EQ(log.count("OpalSed_p::get_ssdinfo("), 1u) << log.joined();
  EXPECT_EQ(log.count("opal_fw_get_discovery0 failed. 1"), 1u);
  EXPECT_EQ(log.count("[CRITICAL]OpalSed_p::mbr_isEnabled("), 1u);
  EXPECT_EQ(log.count("Opal get ssidinfo failed. 1"), 1u);
  // Reading the drive facts ends at the failed discovery, so the identify request is not sent.
  EXPECT_EQ(opalCalls(op::fn::kGetIdentify), 0u);
}

TEST_F(OpalSedTest, DeliveredDriveHasShadowingOffAndItsMsidAuthenticates) {
  useOpalDrive(deliveredOpalDrive());
  // OpalSed_p is used directly because the facts it read are inspected through ssdinfo()
  // afterwards.
  OpalSed_p opal;
  bool enabled = true, msidOk = false;
  ASSERT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), 0);
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(msidOk);
  EXPECT_EQ(std::string(opal.ssdinfo().msid.bytes.begin(),
                        opal.ssdinfo().msid.bytes.begin() + opal.ssdinfo().msid.length),
            deliveredOpalDrive().msid);
  EXPECT_EQ(std::string(opal.ssdinfo().identify.begin(), opal.ssdinfo().identify.begin() + 11),
            "KX Opal SSD");
}

TEST_F(OpalSedTest, OwnedDriveMsidNoLongerAuthenticates) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  config.ownerPassword = "owner-secret";
  config.lockingActive = true;
  config.mbrEnabled = true;
  useOpalDrive(config);
  LogCapture log;
  OpalSed opal;
  bool enabled = false, msidOk = true;
  // A refused MSID is an answer, not a failure: the call returns 0, clears msidOk and still
  // reports shadowing. Callers must look at msidOk as well as the return value.
  ASSERT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), 0);
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(msidOk);
  EXPECT_EQ(log.count("Failed. Not have authorization."), 1u) << log.joined();
}

TEST_F(OpalSedTest, CleanRevertsAWrittenDriveToItsDeliveredState) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  useOpalDrive(config);
  OpalSed_p opal;
  const uint32_t total = 1000;
  ASSERT_EQ(opal.mbr_write_init(device(), &total), 0);
  EXPECT_TRUE(drive().owned);
  EXPECT_TRUE(drive().mbrEnabled);
  bool enabled = false, msidOk = false;
  ASSERT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), 0);
  // The takeover keeps the MSID as the owner's PIN, so it still authenticates here. The clean that
  // follows depends on this.
  EXPECT_TRUE(enabled && msidOk);

  ASSERT_EQ(opal.mbr_clean_with_msid(device()), 0);
  EXPECT_FALSE(drive().owned);
  EXPECT_FALSE(drive().lockingActive);
  EXPECT_FALSE(drive().mbrEnabled);
  // The password slot in device RAM is cleared: 32 zero bytes and length 32.
  EXPECT_EQ(bridge().readRegister(op::kPwdRamAddress), 0u);
  EXPECT_EQ(bridge().readRegister(op::kPwdLenRamAddress), 32u);
}

TEST_F(OpalSedTest, LockedOutRevertLogsTheLockOutBeforeTheFailure) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  // One wrong try uses up the limit: the first removal fails as not authorized, the second as
  // locked out.
  config.tryLimit = 1;
  config.lockingActive = true;
  useOpalDrive(config);
  OpalSed_p opal;
  bool removed = true;
  EXPECT_EQ(opal.pwd_remove(device(), password("wrong"), &removed), op::status::kNotAuthorized);
  EXPECT_FALSE(removed);
  // Created after the first attempt, so the captured lines belong to the locked-out attempt alone.
  LogCapture log;
  EXPECT_EQ(opal.pwd_remove(device(), password("wrong"), &removed), op::status::kAuthorityLockedOut);
  EXPECT_FALSE(removed);
  const auto lines = log.lines();
  // Gives the index of the first line containing the text, or -1, so that the order of two
  // messages can be compared.
  const auto at = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  };
  const int lockOut = at("[CRITICAL]OpalSed_p::pwd_remove(");
  // Must be an ASSERT: with -1 the next check would index outside lines.
  ASSERT_GE(lockOut, 0) << log.joined();
  EXPECT_NE(lines[lockOut].find("Reach max fail tries. Device has locked out. Re-plug to retry."),
            std::string::npos);
  const int failure = at("opal_revert_locking_sp failed. 18");
  // Also fails when the failure line is absent, as its index is then -1.
  EXPECT_GT(failure, lockOut) << log.joined();
  EXPECT_EQ(log.count("Failed. Authority locked out."), 1u);
  // The TPer revert is not attempted after the failure.
  EXPECT_EQ(opalCalls(op::fn::kRevertTper), 0u);
}

TEST_F(OpalSedTest, FailedNotAuthorizedRevertHasNoLockOutLine) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  config.lockingActive = true;
  // This drive keeps its default try limit, so a single wrong password is refused without locking
  // the authority.
  useOpalDrive(config);
  LogCapture log;
  OpalSed_p opal;
  bool removed = true;
  EXPECT_EQ(opal.pwd_remove(device(), password("wrong"), &removed), op::status::kNotAuthorized);
  EXPECT_EQ(log.count("Reach max fail tries"), 0u);
  EXPECT_EQ(log.count("opal_revert_locking_sp failed. 1"), 1u);
}

TEST_F(OpalSedTest, MsidLengthOver32IsAClearFailure) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  // The drive claims a length of 200, but a password field holds 32 bytes. The length has to be
  // refused before anything is copied by it.
  config.msidLengthAnswer = 200;
  useOpalDrive(config);
  LogCapture log;
  OpalSed_p opal;
  bool enabled = true, msidOk = true;
  EXPECT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), -1);
  EXPECT_FALSE(enabled || msidOk);
  EXPECT_EQ(log.count("Get msid failed. Invalid msid length 200."), 1u) << log.joined();
  const uint32_t total = 100;
  // The write start reads the MSID too and must give up with the same -1 before ownership is
  // taken.
  EXPECT_EQ(opal.mbr_write_init(device(), &total), -1);
  EXPECT_EQ(opalCalls(op::fn::kTakeOwnership), 0u);
  EXPECT_FALSE(drive().owned);
}

TEST_F(OpalSedTest, DiscoveryOfAllOnesReadsAsNotEnabled) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  config.garbageDiscovery = true;
  useOpalDrive(config);
  OpalSed opal;
  bool enabled = true, msidOk = false;
  // An answer of all ones does not fail the call; it returns 0, and only the enabled flag is
  // checked.
  ASSERT_EQ(opal.mbr_isEnabled(device(), &enabled, &msidOk), 0);
  EXPECT_FALSE(enabled);
}

TEST_F(OpalSedTest, WriteInitStopsAtTheFirstFailingFunctionAndPrintsIt) {
  useOpalDrive(deliveredOpalDrive());
  sim::FaultSpec fault;  // the call after the MSID check: take ownership
  fault.kind = sim::FaultSpec::Kind::Status;
  fault.command = 0x27;
  fault.skip = 1;
  bridge().addFault(fault);
  LogCapture log;
  OpalSed_p opal;
  const uint32_t total = 100;
  // The name of the failing function goes to standard output, not to the log, so both are
  // captured.
  testing::internal::CaptureStdout();
  // The status 2 of the failed command comes back unchanged and reappears in the log line below.
  EXPECT_EQ(opal.mbr_write_init(device(), &total), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("take_ownership fail\n"), std::string::npos) << out;
  EXPECT_EQ(log.count("Opal initial failed. 2"), 1u) << log.joined();
  EXPECT_EQ(opalCalls(op::fn::kActivateLockingSp), 0u);
}

// The MSID becomes the owner's PIN only once it authenticates: neither a
// drive with another owner nor a damaged MSID read is taken over.
TEST_F(OpalSedTest, WriteInitTakesOverOnlyWithAnMsidThatAuthenticates) {
  sim::OpalDriveConfig owned = deliveredOpalDrive();
  owned.ownerPassword = "owner-secret";
  // The first Opal read of the write is the MSID; seed 4 flips a bit of
  // its 15th byte, inside the MSID.
  sim::FaultSpec corrupt;
  corrupt.kind = sim::FaultSpec::Kind::CorruptRead;
  corrupt.command = 0xA8;
  struct Case {
    const char* name;
    sim::OpalDriveConfig drive;
    std::vector<sim::FaultSpec> faults;
    // The owner PIN the drive must still have after the refused takeover.
    std::string sidPin;
  } cases[] = {
      {"another owner", owned, {}, "owner-secret"},
      {"damaged MSID read", deliveredOpalDrive(), {corrupt}, deliveredOpalDrive().msid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the seed that decides which bit the corrupted read flips.
    useOpalDrive(c.drive, 0x10000, 4);
    for (const sim::FaultSpec& f : c.faults) bridge().addFault(f);
    LogCapture log;
    OpalSed_p opal;
    const uint32_t total = 100;
    EXPECT_NE(opal.mbr_write_init(device(), &total), 0);
    EXPECT_EQ(opalCalls(op::fn::kTakeOwnership), 0u);
    EXPECT_EQ(drive().sidPin, c.sidPin);
    // Counts only for the damaged read: without faults the condition is false whatever
    // lockingActive says.
    EXPECT_FALSE(drive().lockingActive && c.faults.size());
    // Ends this simulated drive before the next case sets up its own. gtest calls TearDown once
    // more after the test, so it has to tolerate a repeated call.
    TearDown();
  }
}

// Missing shadow support is no error here: the call returns 0 with the Locking SP active. A caller
// that needs the shadow table must check for it beforehand.
TEST_F(OpalSedTest, DriveWithoutShadowSupportSkipsTheMbrEnable) {
  sim::OpalDriveConfig config = deliveredOpalDrive();
  config.shadowSupported = false;
  useOpalDrive(config);
  OpalSed_p opal;
  const uint32_t total = 100;
  EXPECT_EQ(opal.mbr_write_init(device(), &total), 0);
  EXPECT_EQ(opalCalls(op::fn::kSetMbrEnable), 0u);
  EXPECT_TRUE(drive().lockingActive);
}

}  // namespace
