// Which devices may be bridges by their USB id: the text of an id, and the
// check on opened devices of a simulated bench with a plain USB disk.
#include <gtest/gtest.h>

#include "platform/bridge_usb_ids.h"
#include "platform/sim_host.h"

namespace {

TEST(BridgeUsbIds, ParsesFourAndFourHexDigits) {
  struct Case {
    const char* text;
    const char* normalised;  // nullptr: refused
  } cases[] = {
      {"1a2b:5530", "1a2b:5530"}, {"1A2B:5530", "1a2b:5530"}, {"1a2b5530", nullptr},  {"1a2b:553", nullptr},
      {"1a2b:55300", nullptr},    {"1a2g:5530", nullptr},     {" 1a2b:5530", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(platform::parseUsbId(c.text, &out), c.normalised != nullptr) << c.text;
    EXPECT_EQ(out, c.normalised ? c.normalised : "untouched") << c.text;
  }
}

class BridgeUsbIdsOnBench : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::BridgeConfig bridge;
    bridge.usbId = "1a2b:5530";
    platform::SimHostOptions options;
    options.bridges = {bridge};
    platform::SimUsbLayout& usb = options.usb;
    usb.controllers = {platform::SimUsbController{}};
    usb.controllers[0].rootHub = "root";
    usb.hubs = {{"root", "", 2, {{1, "bridge-slot"}, {2, "disk"}}, ""}};
    options.bridges[0].name = "bridge-slot";
    platform::SimUsbDevice disk{"disk", "USB Mass Storage Device", platform::plainUsbDisk("KX", "KX5530 Bridge")};
    disk.disk->productRevision = "2.02";
    usb.devices = {disk};
    std::string error;
    auto host = platform::createSimHost(options, &error);
    ASSERT_TRUE(host) << error;
    platform::installHost(std::move(host));
  }
  void TearDown() override {
    platform::setBridgeUsbIds({});
    platform::uninstallHost();
  }

  // mayBeBridge on disk `n` of the bench, and what it says otherwise.
  bool mayBe(int n, std::string* why) {
    platform::NativeHandle handle = platform::kInvalidHandle;
    const std::string path = "\\\\.\\PHYSICALDRIVE" + std::to_string(n);
    EXPECT_EQ(platform::host().deviceIo().open(path, &handle), 0) << path;
    const bool result = platform::mayBeBridge(handle, why);
    (void)platform::host().deviceIo().close(handle);
    return result;
  }
};

TEST_F(BridgeUsbIdsOnBench, WithIdsOnlyThoseDevicesMayBeBridges) {
  std::string why;
  EXPECT_TRUE(mayBe(1, &why));
  EXPECT_TRUE(mayBe(2, &why));  // no ids: any USB device
  platform::setBridgeUsbIds({"1a2b:5530"});
  EXPECT_TRUE(mayBe(1, &why));
  EXPECT_FALSE(mayBe(2, &why));
  EXPECT_EQ(why, "USB id abcd:1234");
  platform::setBridgeUsbIds({"abcd:1234", "0000:0001"});
  EXPECT_FALSE(mayBe(1, &why));
  EXPECT_EQ(why, "USB id 1a2b:5530");
  EXPECT_TRUE(mayBe(2, &why));
}

}  // namespace
