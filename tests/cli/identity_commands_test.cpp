// batchline-cli's image tools and identity, boot, flash and eFuse commands,
// run as a user would on the simulated bench.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "cli_process.h"

namespace {

const QString kBridge2 = "\\\\.\\PHYSICALDRIVE2";  // default bench: KX5530B, series 3

// googletest makes a new fixture object for each test, so each has its own temporary folder for
// images and simulator state, removed with the object. Within a test the state folder outlives the
// single CLI process: what flash-image writes in one run is there for boot and identify in the
// next.
class CliIdentity : public ::testing::Test {
 protected:
  QString file(const QString& name, const QByteArray& content) {
    return writeFile(dir, name, content);
  }
  // Packs an image of `payloadSize` bytes with the given extra options.
  QString pack(const QString& name, int payloadSize, const QStringList& options) {
    // The bytes are i * 7 plus the length of the name, cut to one byte: same.bin has 8 characters
    // and starts with 8, 15, 22. The content is thus the same on each run of the tests.
    QByteArray payload(payloadSize, '\0');
    for (int i = 0; i < payloadSize; ++i) payload[i] = char(i * 7 + name.size());
    const QString out = dir.filePath(name);
    const CliRun run = runCli(QStringList{"image", "pack", "--out", out, "--payload",
                                          file(name + ".payload", payload)} + options);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a QString. After a failed pack the test therefore goes on with the
    // path.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return out;
  }
  QJsonObject json(const CliRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Output that is not a JSON object becomes an empty object, so the callers' field checks fail
    // by value and nothing crashes.
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
  }
  // The runs of a test share one state folder and one drive, so the order of these calls matters:
  // a later command sees what the earlier ones left on the bridge.
  CliRun onBridge2(const QStringList& args) {
    return runCli(QStringList{"--sim-state", dir.filePath("state"), "--device", kBridge2} + args);
  }
  QTemporaryDir dir;
};

TEST_F(CliIdentity, PackThenInfo) {
  // A region is given as file offset, flash address and length. 7048 is the 2048-byte block plus
  // 5000 payload bytes, so region A spans the whole file and flash_end must be 0x100000 + 7048.
  const QString image = pack("golden.bin", 5000,
                             {"--magic", "golden", "--chip-code", "21", "--version", "2.3.4",
                              "--date", "20250102", "--region-a", "0:0x100000:7048"});
  const QJsonObject info = json(runCli({"image", "info", image, "--json"}));
  EXPECT_EQ(info["magic_name"].toString(), "golden");
  EXPECT_EQ(info["chip_code"].toInt(), 21);
  EXPECT_EQ(info["crc_ok"].toBool(), true);
  // The checked range starts right behind the 2048-byte block and is as long as the payload.
  EXPECT_EQ(info["crc_offset"].toInt(), 2048);
  EXPECT_EQ(info["crc_length"].toInt(), 5000);
  EXPECT_EQ(info["fw_version"].toString(), "2.3.4");
  EXPECT_EQ(info["fw_build_date"].toString(), "2025.01.02");
  EXPECT_EQ(info["boot_target"].toString(), "Golden");
  EXPECT_EQ(info["flash_end"].toInt(), 0x100000 + 7048);
  EXPECT_EQ(info["golden_series"].toVariant().toList(), QVariantList{7});
  EXPECT_TRUE(info["normal_series"].toVariant().toList().isEmpty());

  // Series 7 takes a normal image of its chip code as golden image too.
  const QString normal = pack("normal21.bin", 100, {"--chip-code", "21"});
  const CliRun text = runCli({"image", "info", normal});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.contains("normal image for series: 7\n")) << text.out.toStdString();
  EXPECT_TRUE(text.out.contains("golden image for series: 7\n")) << text.out.toStdString();
}

TEST_F(CliIdentity, InfoOfADamagedImageShowsItAndFails) {
  const QString image = pack("good.bin", 9000, {});
  QFile f(image);
  // The packed file has 2048 + 9000 = 11048 bytes. Cut to 9000, it keeps 9000 - 2048 = 6952 of the
  // 9000 checked bytes, the two numbers expected in the message.
  ASSERT_TRUE(f.resize(9000));  // truncated inside the checked range
  const CliRun run = runCli({"image", "info", image});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.contains("crc:          FAILED")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("over 6952 of 9000 bytes")) << run.out.toStdString();
  // The facts still go to standard output; the failure itself is a single line on standard error.
  EXPECT_EQ(run.errLines().size(), 1);
}

// An image that keeps its signature block out of flash: region B right
// after the block, region A above it. Packed without a warning, written
// region by region (the block is not), and the bridge boots it.
TEST_F(CliIdentity, ImageWhoseRegionsStartAboveTheBlockIsPackedFlashedAndBooted) {
  // Region B puts file bytes 0x800 to 0xFFF at flash address 0; region A puts 0x1000 to 0x97FF at
  // flash address 0x1000. Neither touches the first 0x800 bytes of the file.
  const QString image = pack("split.bin", 0x9000,
                             {"--version", "4.5.6", "--region-b", "0x800:0:0x800", "--region-a",
                              "0x1000:0x1000:0x8800"});
  const CliRun info = runCli({"image", "info", image});
  ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
  EXPECT_FALSE(info.out.contains("layout:")) << info.out.toStdString();
  CliRun run = onBridge2({"flash-image", image});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The total counts the regions, not the file: 0x800 + 0x8800 = 0x9000 = 36864 bytes, while the
  // file has 2048 more.
  EXPECT_TRUE(run.out.contains("100% (36864 of 36864 bytes)")) << run.out.toStdString();
  run = onBridge2({"boot", "--to", "flash", "--image", image});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonObject id = json(onBridge2({"identify", "--json"}));
  EXPECT_EQ(id["boot_mode"].toString(), "Flash");
  EXPECT_EQ(id["fw_version"].toString(), "4.5.6");
}

TEST_F(CliIdentity, PackRefusesBadOptions) {
  const QString payload = file("p", QByteArray(10, 'x'));
  const QString out = dir.filePath("o.bin");
  // Each entry breaks one option: a version of two parts, a date of seven digits, an unknown magic
  // name, a region of two parts, a range of three, and a chip code one above 255.
  const QStringList bad[] = {
      {"--version", "1.2"},          {"--date", "2025011"},       {"--magic", "weird"},
      {"--region-a", "0:0"},         {"--crc-range", "1:2:3"},    {"--chip-code", "256"},
  };
  for (const QStringList& options : bad) {
    const CliRun run = runCli(QStringList{"image", "pack", "--out", out, "--payload", payload} + options);
    EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString();
    EXPECT_EQ(run.errLines().size(), 1) << run.err.toStdString();
  }
  // Here the options are well formed and the work itself fails, so the exit code is 1 instead of
  // the 2 for wrong usage.
  const CliRun missing = runCli({"image", "pack", "--out", out, "--payload", dir.filePath("none")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(dir.filePath("none"))) << missing.err.toStdString();
  // Checked after the last run, so an output file left by any of the refused packs would show up
  // here.
  EXPECT_FALSE(QFile::exists(out));
}

// flash-image --boot writes the image, boots its mode and finds the bridge
// again through its arrival announcement.
TEST_F(CliIdentity, FlashImageBootBootsTheWrittenImage) {
  const QString image = pack("boot.bin", 100000, {"--chip-code", "3", "--version", "2.3.4"});
  const CliRun run = onBridge2({"flash-image", image, "--boot", "--timeout", "10"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Progress lines come first, so only the last line is compared.
  EXPECT_EQ(run.outLines().last(), kBridge2 + ": Flash");
  EXPECT_EQ(json(onBridge2({"identify", "--json"}))["fw_version"].toString(), "2.3.4");
}

// Write a new normal image, boot it, and identify reports its version.
TEST_F(CliIdentity, FlashBootIdentifyRoundTrip) {
  const QString image = pack("new.bin", 200000, {"--chip-code", "3", "--version", "5.6.7", "--date", "20260316"});
  CliRun run = onBridge2({"flash-image", image});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Without region options the whole file is written: 2048 + 200000 = 202048 bytes.
  EXPECT_TRUE(run.out.contains("100% (202048 of 202048 bytes)")) << run.out.toStdString();

  // The forced USB 2 link is what identify must later report as link speed HIGH.
  run = onBridge2({"boot", "--to", "flash", "--image", image, "--force-usb2"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.outLines(), QStringList{kBridge2 + ": Flash"});

  const QJsonObject id = json(onBridge2({"identify", "--json"}));
  EXPECT_EQ(id["fw_version"].toString(), "5.6.7");
  EXPECT_EQ(id["fw_build_date"].toString(), "2026.03.16");
  EXPECT_EQ(id["boot_mode"].toString(), "Flash");
  EXPECT_EQ(id["link_speed"].toString(), "HIGH");
  EXPECT_EQ(id["model_id"].toInt(), 7);
  EXPECT_EQ(id["model_name"].toString(), "KX5530B");
  EXPECT_EQ(id["interface_name"].toString(), "PCIE");
  EXPECT_EQ(id["device_name"].toString(), "KX KX5530 Bridge");
  EXPECT_NE(id["track_id"].toDouble(), 0);
  EXPECT_EQ(json(onBridge2({"identify", "--json"}))["track_id"], id["track_id"]);  // kept

  run = onBridge2({"boot", "--to", "rom"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(json(onBridge2({"identify", "--json"}))["boot_mode"].toString(), "Rom");
  const CliRun icId = onBridge2({"efuse", "ic-id"});
  ASSERT_EQ(icId.exitCode, 0);
  // The id is padded to 8 hex digits in upper case behind a lower-case 0x. toUpper also changes
  // the prefix, so it is put back: 0xab12cd becomes 0x00ab12cd, then 0X00AB12CD, then 0x00AB12CD.
  EXPECT_EQ(icId.out.trimmed().toStdString(),
            QString("0x%1").arg(id["ic_uuid"].toVariant().toLongLong(), 8, 16, QChar('0')).toUpper().replace("0X", "0x").toStdString());
}

// A second flash-image of the same image only reads the flash (its pieces
// are there already), still shows 100%, and leaves the bridge bootable;
// --rewrite-all programs every piece again.
TEST_F(CliIdentity, ReflashingTheSameImageWritesOnlyWithRewriteAll) {
  const QString image = pack("same.bin", 200000, {"--chip-code", "3", "--version", "3.1.4"});
  ASSERT_EQ(onBridge2({"flash-image", image}).exitCode, 0);
  // Flash write-address commands (0x10) by the trace of the OS layer; the
  // configuration page restore goes to the parameter window (0xAC00....).
  const auto flashWrites = [](const CliRun& run) {
    // The two filters are chained, so a trace line counts only if it has both the command and a
    // flash address; page restore lines drop out by their address.
    return run.errLines().filter("cmd=10 ").filter("param=0x2").size();
  };
  // The first run has already stored the image in the shared state folder; without it this run
  // would have pieces to write.
  CliRun again = onBridge2({"--trace", "flash-image", image});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_TRUE(again.out.contains("100% (202048 of 202048 bytes)")) << again.out.toStdString();
  EXPECT_EQ(flashWrites(again), 0) << again.err.toStdString();
  // 202048 bytes are three full pieces of 65536 and a rest of 5440, so at least four reads are
  // needed to cover the image.
  EXPECT_GT(again.errLines().filter("cmd=92 ").filter("param=0x2").size(), 3);  // every piece read

  CliRun all = onBridge2({"--trace", "flash-image", image, "--rewrite-all"});
  ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
  EXPECT_GE(flashWrites(all), 4) << all.err.toStdString();  // 202048 bytes in 64 KiB pieces
  ASSERT_EQ(onBridge2({"boot", "--to", "flash", "--image", image}).exitCode, 0);
  EXPECT_EQ(json(onBridge2({"identify", "--json"}))["fw_version"].toString(), "3.1.4");
}

// Images that do not fit are refused before anything is written.
TEST_F(CliIdentity, MismatchedImagesWriteNothing) {
  // These images have 2048 + 3000 = 5048 (0x13B8) bytes. Placed at 0x3FF000, such an image ends at
  // 0x4003B8, which is 0x3B8 bytes beyond the 4 MiB part.
  const QString otherChip = pack("chip21.bin", 3000, {"--chip-code", "21"});
  const QString normal = pack("normal.bin", 3000, {"--chip-code", "3"});
  const QString unknown = pack("unknown.bin", 3000, {"--magic", "0x12345678"});
  // bench-2 carries a 4 MiB flash part.
  const QString beyondFlash = pack("beyond.bin", 3000, {"--region-a", "0:0x3FF000:5048"});
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"flash-image", otherChip}, "not a normal image for this bridge"},
      {{"flash-image", unknown}, "unknown image magic 0x12345678"},
      {{"flash-image", beyondFlash}, "needs flash up to 0x4003B8, but the bridge's flash holds 0x400000 bytes"},
      {{"boot", "--to", "golden", "--image", normal}, "Write change boot info failed."},
  };
  for (const auto& c : cases) {
    // The trace must be on: the check for cmd=11 reads its lines from standard error and would
    // pass without proving anything if they were not printed.
    const CliRun run = runCli(QStringList{"--sim", "--trace", "--device", kBridge2} + c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("cmd=11 ")) << run.err.toStdString();
  }
}

TEST_F(CliIdentity, BridgeThatDoesNotComeBackIsReportedWithItsPath) {
  // The bench has a single bridge, so the boot command needs no --device, and the short time-out
  // keeps the wait for the lost bridge to about a second.
  const QString bench = file("bench.json", R"({"bridges": [{"name": "lost", "model_id": 7,
      "boot_mode": "flash", "restart": {"never_returns": true}}]})");
  const CliRun run = runCli({"--bench", bench, "boot", "--to", "rom", "--timeout", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("Device \\\\.\\PHYSICALDRIVE1 connect timeout.")) << run.err.toStdString();
}

TEST_F(CliIdentity, UuidIsProgrammedOnlyOnce) {
  const CliRun first = onBridge2({"efuse", "write-uuid"});
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  // 36 characters are the usual text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first.out.trimmed().size(), 36);
  // The second process finds the UUID only because both runs use the same state folder.
  const CliRun second = onBridge2({"efuse", "write-uuid"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(second.err.contains("already programmed")) << second.err.toStdString();
  EXPECT_FALSE(second.err.contains("random")) << second.err.toStdString();
}

}  // namespace
