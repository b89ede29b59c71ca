// The USB tree of the Linux backend on a sysfs tree of our own, on a broken
// one, and on this machine.
#include <gtest/gtest.h>

#include <filesystem>

#include "linux_usb_tree.h"
#include "platform/linux_host.h"
#include "platform/win_error.h"
#include "station_machine.h"

namespace platform::linuxbackend {
namespace {
namespace fs = std::filesystem;

// The fixture pairs a fresh station machine with a tree object that reads it, so a test can change
// the machine without touching another test's.
class LinuxUsbTreeTest : public ::testing::Test {
 protected:
  StationMachine machine_;
  // usb_ takes its paths from machine_, and members are built in the order they are declared, so
  // machine_ has to stay above it.
  LinuxUsbTree usb_{machine_.tree.paths()};

  // Asks for one port and expects the call itself to succeed, even for an empty port. A failure is
  // recorded but does not stop the test, because a fatal assertion cannot be used in a function
  // that returns a value; the caller then goes on with whatever info holds.
  UsbPortInfo port(const std::string& hub, uint32_t number) {
    UsbPortInfo info;
    EXPECT_EQ(usb_.portConnection(hub, number, &info), kErrorSuccess) << hub << " port " << number;
    return info;
  }
};

TEST_F(LinuxUsbTreeTest, ControllersOnePerRootHubInOrder) {
  const auto controllers = usb_.hostControllers();
  ASSERT_EQ(controllers.size(), 2u);
  EXPECT_EQ(controllers[0].rootHubName, "usb1");
  EXPECT_EQ(controllers[0].description, "Example Corp Example xHCI Controller");  // udev's database
  // interfacePath is the controller's path below devices/, while nodeId in the next check is the
  // full path with links resolved.
  EXPECT_EQ(controllers[0].interfacePath, "pci0000:00/0000:00:14.0");
  EXPECT_EQ(controllers[0].nodeId, fs::canonical(machine_.tree.root() + "/devices/pci0000:00/0000:00:14.0").string());
  EXPECT_EQ(controllers[1].rootHubName, "usb2");
  EXPECT_EQ(controllers[1].description, "EHCI Host Controller");  // no database entry: the product string
  EXPECT_EQ(controllers[1].interfacePath, "pci0000:00/0000:00:1d.0");
}

TEST_F(LinuxUsbTreeTest, HubsPortsAndTheirDevices) {
  UsbHubInfo hub;
  ASSERT_EQ(usb_.openHub("usb1", &hub), kErrorSuccess);
  EXPECT_EQ(hub.portCount, 2u);
  EXPECT_EQ(hub.description, "xHCI Host Controller");

  const UsbPortInfo external = port("usb1", 1);
  EXPECT_TRUE(external.connected);
  EXPECT_TRUE(external.isHub);
  EXPECT_EQ(external.hubName, "1-1");
  // usb1 has maxchild 2 and no device 1-2, so port 2 exists but is empty: the call succeeds and
  // connected is false.
  EXPECT_FALSE(port("usb1", 2).connected);

  ASSERT_EQ(usb_.openHub("1-1", &hub), kErrorSuccess);
  EXPECT_EQ(hub.portCount, 4u);
  EXPECT_EQ(hub.description, "USB2.0 Hub");
  // The names encode the route: 1-1 is port 1 of bus 1, and each further hub adds a dot and its
  // port, so port 2 of 1-1 must lead to 1-1.2.
  const UsbPortInfo inner = port("1-1", 2);
  EXPECT_TRUE(inner.isHub);
  EXPECT_EQ(inner.hubName, "1-1.2");
  ASSERT_EQ(usb_.openHub("1-1.2", &hub), kErrorSuccess);
  EXPECT_EQ(hub.portCount, 2u);
  EXPECT_EQ(hub.description, "");  // a hub without product string

  const UsbPortInfo bridge = port("1-1.2", 1);
  EXPECT_TRUE(bridge.connected);
  EXPECT_FALSE(bridge.isHub);
  EXPECT_EQ(bridge.nodeId, machine_.bridge);
  EXPECT_EQ(bridge.hubName, "");
  EXPECT_EQ(port("1-1", 3).nodeId, machine_.stick);
  EXPECT_FALSE(port("1-1", 4).connected);
}

TEST_F(LinuxUsbTreeTest, BadHubNamesAndPorts) {
  UsbHubInfo hub;
  UsbPortInfo info;
  // These are refused for their form: path parts that would leave the device folder, names that
  // belong to no USB device, and a bus number or port that is absent. A well-formed name without a
  // device, such as usb7, gets a different code.
  for (const char* name : {"", "../../etc", "usb1/..", "1-1/../../x", "sda", "usbx", "1-"})
    EXPECT_EQ(usb_.openHub(name, &hub), kErrorInvalidParameter) << name;
  EXPECT_EQ(usb_.openHub("usb7", &hub), kErrorFileNotFound);
  // Ports count from 1 and usb1 has two, so 0 and 3 are the nearest values outside the range on
  // either side.
  EXPECT_EQ(usb_.portConnection("usb1", 0, &info), kErrorInvalidParameter);
  EXPECT_EQ(usb_.portConnection("usb1", 3, &info), kErrorInvalidParameter);
}

TEST_F(LinuxUsbTreeTest, DeviceNodeProperties) {
  DeviceNode node;
  ASSERT_TRUE(usb_.nodeProperties(machine_.bridge, &node));
  EXPECT_EQ(node.instanceId, machine_.bridge);
  EXPECT_EQ(node.description, "KX5530 Bridge");
  // Built from idVendor 1d6b, idProduct 5530 and bcdDevice 0202, behind the letters v, p and d.
  EXPECT_EQ(node.hardwareId, "usb:v1d6bp5530d0202");
  // A device without product string is still described.
  ASSERT_TRUE(usb_.nodeProperties(machine_.stick, &node));
  // Without a product string the description falls back to the name of the device's folder.
  EXPECT_EQ(node.description, "1-1.3");
  // The stick has no bcdDevice, so the d part is left out instead of being filled with zeros.
  EXPECT_EQ(node.hardwareId, "usb:vabcdp1234");
  // An interface is a node too; its description comes from its interface attribute, since it has
  // no product string.
  ASSERT_TRUE(usb_.nodeProperties(machine_.bridge + "/1-1.2.1:1.0", &node));
  EXPECT_EQ(node.description, "Mass Storage");
  EXPECT_FALSE(usb_.nodeProperties(machine_.bridge + "/gone", &node));
  EXPECT_FALSE(usb_.nodeProperties("/etc", &node));
  // The text begins with the devices folder but resolves to a place above the tree, so comparing
  // prefixes of the unresolved path would let it through.
  EXPECT_FALSE(usb_.nodeProperties(machine_.tree.root() + "/devices/../..", &node));
}

// From the bridge's USB device down to its disk's block device and generic
// node, and back up.
TEST_F(LinuxUsbTreeTest, ChildrenAndParentsOverTheDeviceTree) {
  const std::string iface = machine_.bridge + "/1-1.2.1:1.0";
  // The machine also has an ep_00 folder below the bridge, which must not show up here.
  EXPECT_EQ(usb_.children(machine_.bridge), std::vector<std::string>{iface});  // no endpoint
  const std::string host = iface + "/host6";
  EXPECT_EQ(usb_.children(iface), std::vector<std::string>{host});
  const std::string target = host + "/target6:0:0";
  EXPECT_EQ(usb_.children(host), std::vector<std::string>{target});
  EXPECT_EQ(usb_.children(target), (std::vector<std::string>{target + "/6:0:0:0", target + "/6:0:0:1"}));
  // The folders block and scsi_generic merely group nodes, so the devices inside them are reported
  // as direct children of the disk. The way up skips them likewise: the parent of block/sdb is the
  // disk.
  EXPECT_EQ(usb_.children(machine_.bridgeDisk),
            (std::vector<std::string>{machine_.bridgeDisk + "/block/sdb", machine_.bridgeDisk + "/scsi_generic/sg2"}));
  EXPECT_EQ(usb_.children(machine_.bridgeDisk + "/block/sdb"),
            std::vector<std::string>{machine_.bridgeDisk + "/block/sdb/sdb1"});

  std::string up;
  ASSERT_TRUE(usb_.parent(machine_.bridgeDisk + "/block/sdb/sdb1", &up));
  EXPECT_EQ(up, machine_.bridgeDisk + "/block/sdb");
  // Input and output are the same string here, and again in the loop below; callers may climb the
  // tree with one variable.
  ASSERT_TRUE(usb_.parent(up, &up));
  EXPECT_EQ(up, machine_.bridgeDisk);
  std::string node = machine_.bridgeDisk;
  // Four steps lead from 6:0:0:0 over target6:0:0, host6 and the interface to the bridge.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(usb_.parent(node, &node));
  EXPECT_EQ(node, machine_.bridge);
  // The topmost node below devices/ has no parent, which is how a walk upwards ends.
  EXPECT_FALSE(usb_.parent(machine_.tree.root() + "/devices/pci0000:00", &node));
  EXPECT_TRUE(usb_.children(machine_.bridge + "/gone").empty());
}

TEST(LinuxUsbTreeOrder, NaturalOrder) {
  // Runs of digits compare as numbers: 2 comes before 10, although as text "10" sorts before "2".
  EXPECT_TRUE(naturalLess("2-1.2", "2-1.10"));
  EXPECT_FALSE(naturalLess("2-1.10", "2-1.2"));
  EXPECT_TRUE(naturalLess("usb2", "usb10"));
  // When one name is the beginning of the other, the shorter one comes first.
  EXPECT_TRUE(naturalLess("sg", "sg0"));
  EXPECT_FALSE(naturalLess("a1", "a01"));
}

// Attributes that are missing or cannot be read pass that hub or port over;
// the rest of the tree is still walked.
TEST(LinuxUsbTreeBroken, MissingAndUnreadableAttributes) {
  FakeSysfs tree;
  tree.addUsbDevice("pci0000:00/0000:00:14.0/usb1", {{"bDeviceClass", "09"}, {"maxchild", "3"}});
  tree.addUsbDevice("pci0000:00/0000:00:14.0/usb1/1-1", {{"bDeviceClass", "09"}});  // no maxchild
  tree.addUsbDevice("pci0000:00/0000:00:14.0/usb1/1-2", {});                       // no class
  const std::string odd = tree.addUsbDevice("pci0000:00/0000:00:14.0/usb1/1-3", {});
  // The path exists, so a test for existence passes, but reading it as a file fails.
  fs::create_directories(odd + "/bDeviceClass");  // a folder where a file should be
  // A maxchild that is no number leaves usb2 listed as a controller, while opening it as a hub
  // fails.
  tree.addUsbDevice("pci0000:00/0000:00:1d.0/usb2", {{"maxchild", "many"}});
  fs::create_directory_symlink(tree.root() + "/nowhere", tree.root() + "/bus/usb/devices/usb3");
  LinuxUsbTree usb(tree.paths());

  const auto controllers = usb.hostControllers();
  ASSERT_EQ(controllers.size(), 2u);  // usb3 leads nowhere
  EXPECT_EQ(controllers[0].description, "");
  EXPECT_EQ(controllers[0].interfacePath, "pci0000:00/0000:00:14.0");
  UsbHubInfo hub;
  UsbPortInfo info;
  ASSERT_EQ(usb.openHub("usb1", &hub), kErrorSuccess);
  ASSERT_EQ(usb.portConnection("usb1", 1, &info), kErrorSuccess);
  // Port 1 can be reported because the class of 1-1 is readable; the missing maxchild matters once
  // that hub is opened.
  EXPECT_NE(usb.openHub(info.hubName, &hub), kErrorSuccess);
  // With the class missing or unreadable, hub and plain device cannot be told apart, so the port
  // gives an error instead of passing for an empty one.
  EXPECT_NE(usb.portConnection("usb1", 2, &info), kErrorSuccess);
  EXPECT_NE(usb.portConnection("usb1", 3, &info), kErrorSuccess);
  EXPECT_NE(usb.openHub("usb2", &hub), kErrorSuccess);
}

// This machine has no USB devices in its sysfs, or some: either way the
// walk ends without error.
TEST(LinuxUsbTreeHere, WalksThisMachine) {
  const auto host = createLinuxHost();
  // This reference points into host, which must outlive its use.
  UsbTree& usb = host->usbTree();
  for (const UsbHostController& controller : usb.hostControllers()) {
    EXPECT_FALSE(controller.interfacePath.empty());
    UsbHubInfo hub;
    if (usb.openHub(controller.rootHubName, &hub) != kErrorSuccess) continue;
    // The port numbers run from 1 up to and including portCount. Results are dropped, since what
    // is plugged in here is unknown and a port may fail to read.
    for (uint32_t p = 1; p <= hub.portCount; ++p) {
      UsbPortInfo info;
      (void)usb.portConnection(controller.rootHubName, p, &info);
    }
  }
}

}  // namespace
}  // namespace platform::linuxbackend
