// `set-usb-ids` on the fixture machine: the settings line and the rule
// file written, nothing else touched, and udev (a stand-in udevadm that
// records its arguments) told to reload and to apply the rule to the
// nodes of the new and the old ids only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "station/station_settings.h"
#include "station/udev_rule.h"
#include "station/usb_id_setup.h"
#include "station_fixture.h"

namespace station {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UsbIdSetup, WritesTheSettingsAndTheRuleAndAppliesItToTheDevicesConcerned) {
  StationFixture station;
  const std::string log = station.file("/udevadm.log");
  station.write("/usr/bin/udevadm", "#!/bin/sh\necho \"$*\" >> '" + log + "'\n");
  station.write("/etc/batchline/station.conf", "# mine\nname = A\nusb-ids = abcd:1234\n");
  station.write("/etc/udev/rules.d/60-other.rules", "# someone else's\n");
  std::vector<std::string> done;
  std::string error;
  ASSERT_TRUE(applyUsbIds(station.inputs.paths, {"1d6b:5530", "1a2b:5531"}, &done, &error)) << error;

  EXPECT_EQ(readAll(station.file("/etc/batchline/station.conf")), "# mine\nname = A\nusb-ids = 1d6b:5530 1a2b:5531\n");
  EXPECT_EQ(readAll(station.file("/etc/udev/rules.d/70-batchline.rules")),
            udevRuleText({"1d6b:5530", "1a2b:5531"}, "batchline"));
  EXPECT_EQ(readAll(station.file("/etc/udev/rules.d/60-other.rules")), "# someone else's\n");
  struct stat info;
  ASSERT_EQ(::stat(station.file("/etc/udev/rules.d/70-batchline.rules").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The bridge (new id) and the stick (old id) get the change; the
  // system disk does not.
  const std::string sys = station.machine.tree.paths().sys;
  EXPECT_EQ(readAll(log), "control --reload-rules\ntrigger --action=change " + sys + "/class/scsi_generic/sg2 " +
                              sys + "/class/block/sdb " + sys + "/class/block/sdb1 " + sys +
                              "/class/scsi_generic/sg3 " + sys + "/class/block/sr0 " + sys +
                              "/class/scsi_generic/sg4 " + sys + "/class/block/sdc\n");
}

TEST(UsbIdSetup, AFailingUdevIsReportedAfterTheFilesAreWritten) {
  StationFixture station;
  station.write("/usr/bin/udevadm", "#!/bin/sh\necho 'Failed to send reload request' >&2\nexit 1\n");
  std::vector<std::string> done;
  std::string error;
  EXPECT_FALSE(applyUsbIds(station.inputs.paths, {"1d6b:5530"}, &done, &error));
  EXPECT_EQ(error, "udevadm control --reload-rules failed: Failed to send reload request");
  StationSettings settings;
  ASSERT_TRUE(readStationSettings(station.file("/etc/batchline/station.conf"), &settings, &error));
  EXPECT_EQ(settings.usbIds, std::vector<std::string>{"1d6b:5530"});
}

TEST(UsbIdSetup, ADamagedSettingsFileIsLeftAloneAndNamed) {
  StationFixture station;
  station.write("/etc/batchline/station.conf", "usb-ids = 1d6b:5530\nbogus\n");
  std::vector<std::string> done;
  std::string error;
  EXPECT_FALSE(applyUsbIds(station.inputs.paths, {"1a2b:5531"}, &done, &error));
  EXPECT_EQ(error, station.file("/etc/batchline/station.conf") + " line 2: expected key = value");
  EXPECT_EQ(readAll(station.file("/etc/batchline/station.conf")), "usb-ids = 1d6b:5530\nbogus\n");
}

}  // namespace
}  // namespace station
