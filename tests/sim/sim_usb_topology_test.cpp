// The simulated host's USB topology and storage interfaces: the tree the
// device search walks, disks, CD-ROMs and volumes with their numbers, and
// bench files whose topology is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench_file.h"
#include "platform/win_error.h"
#include "sim/bridge.h"
#include "sim_options.h"
#include "temp_dir.h"
#include "host_request.h"
#include "usb_tree_text.h"
#include "vendor_request.h"

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Hub on a hub, a bridge with a disk and a CD-ROM, one with only a CD-ROM,
// one whose medium has no volume, a plain USB disk and a keyboard.
constexpr const char* kMixedBench = R"({
  "usb": {
    "controllers": [{"description": "", "root_hub": "r1"},
                    {"description": "Second Controller", "root_hub": "r2"}],
    "hubs": [
      {"id": "r1", "description": "Root A", "ports": 2, "connect": {"1": "outer", "2": "stick"}},
      {"id": "outer", "description": "Outer Hub", "ports": 4, "connect": {"1": "inner", "3": "both"}},
      {"id": "inner", "description": "", "ports": 2, "connect": {"2": "plain"}},
      {"id": "r2", "description": "Root B", "ports": 3, "connect": {"3": "cd-only", "1": "keys"}}
    ],
    "devices": [
      {"id": "keys", "description": "USB Input Device"},
      {"id": "stick", "disk": {"vendor": "Generic", "product": "Flash Disk",
                               "medium": {"partition_style": "RAW", "volume": null}}}
    ]
  },
  "bridges": [
    {"name": "plain", "medium": {"partition_style": "GPT",
                                 "volume": {"label": "PLAIN", "file_system": "NTFS", "read_only": true}}},
    {"name": "both", "presents": "disk+cdrom"},
    {"name": "cd-only", "presents": "cdrom"}
  ]
})";

// Each test loads its bench from a JSON text that goes through a real file, so the reader is
// exercised along with the host. The two tests outside this fixture need no file of their own and
// call createSimHost directly.
class SimTopology : public ::testing::Test {
 protected:
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before the
  // host reads the file. Keep the two steps apart for that reason. Each call within a test writes
  // the same file name and replaces what the previous call wrote. A refused bench gives a null
  // host and the reason in error.
  std::unique_ptr<platform::SimHost> load(const std::string& json, std::string* error) {
    path_ = temp_.file("bench.json");
    std::ofstream(path_) << json;
    return platform::createSimHost(benchFileOptions(path_), error);
  }
  // EXPECT is used because an ASSERT cannot return from a function that has a result. A failed
  // load therefore still returns a null host, and callers must assert on it before they use it.
  std::unique_ptr<platform::SimHost> mixed() {
    std::string error;
    auto host = load(kMixedBench, &error);
    EXPECT_TRUE(host) << error;
    return host;
  }
  TempDir temp_;
  // Set by load() and kept, because refusal messages begin with this path and the bad-topology
  // test reads the same file again without a host.
  std::string path_;
};

// The options are empty, so the layout comes from the host's built-in defaults.
TEST(SimTopologyDefault, BridgesBehindARootHubAndOneExternalHub) {
  std::string error;
  auto host = platform::createSimHost({}, &error);
  ASSERT_TRUE(host) << error;
  const std::string uas = "USB Attached SCSI (UAS) Mass Storage Device";
  // Disk numbers follow the walk. The hub on root port 1 is finished before root ports 2 and 3 are
  // visited, so its bridges are disks 1 to 3 and the bridge on root port 3 is disk 4. The input
  // device on port 2 takes no number. Ports that are left out, such as port 3 of the inner hub,
  // have no line at all.
  EXPECT_EQ(usbTreeText(*host),
            "controller Simulated USB 3.0 eXtensible Host Controller\n"
            " hub USB Root Hub (USB 3.0), 4 ports\n"
            "  1: \n"
            "   hub Generic USB Hub, 4 ports\n"
            "    1: " + uas + ", disk 1\n"
            "    2: " + uas + ", disk 2\n"
            "    4: " + uas + ", disk 3\n"
            "  2: USB Input Device\n"
            "  3: " + uas + ", disk 4\n");
  // The sample bench file describes the same tree.
  auto sample = platform::createSimHost(
      benchFileOptions(BATCHLINE_SOURCE_DIR "/scripts/benches/default.json"), &error);
  ASSERT_TRUE(sample) << error;
  EXPECT_EQ(usbTreeText(*sample), usbTreeText(*host));
}

TEST_F(SimTopology, FileWithoutTopologyPutsBridgesOnOneRootHub) {
  std::string error;
  // Both bridges have the same name, which is accepted here because no hub port refers to a bridge
  // by name. Once a port does, a repeated name is refused, as one of the bad-topology cases shows.
  // The root hub gets as many ports as there are bridges, here 2.
  auto host = load(R"({"bridges": [{"name": "a"}, {"name": "a"}]})", &error);
  ASSERT_TRUE(host) << error;
  const std::string uas = "USB Attached SCSI (UAS) Mass Storage Device";
  EXPECT_EQ(usbTreeText(*host), "controller Simulated USB 3.0 eXtensible Host Controller\n"
                                " hub USB Root Hub (USB 3.0), 2 ports\n"
                                "  1: " + uas + ", disk 1\n"
                                "  2: " + uas + ", disk 2\n");
}

TEST_F(SimTopology, NestedHubsCdRomsAndPlainDisksInTopologyOrder) {
  auto host = mixed();
  ASSERT_TRUE(host);
  const std::string uas = "USB Attached SCSI (UAS) Mass Storage Device";
  // A controller without a description is shown by its interface path; a
  // hub without one still has its ports walked.
  const std::string text = usbTreeText(*host);
  // The first line is checked on its own because it holds a path the host makes up, which the test
  // can only learn by asking for it.
  EXPECT_EQ(text.substr(0, text.find('\n')), "controller " + host->usbTree().hostControllers()[0].interfacePath);
  // Ports come in numeric order, not file order: r2 names port 3 before port 1, yet port 1 is
  // listed first. CD-ROMs count from 0 and separately from disks, so "both" has disk 2 and cdrom
  // 0. The plain USB disk is disk 4 although only two bridges have disks, so a disk's number can't
  // be taken from its place among the disks.
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            " hub Root A, 2 ports\n"
            "  1: \n"
            "   hub Outer Hub, 4 ports\n"
            "    1: \n"
            "     hub , 2 ports\n"
            "      2: " + uas + ", disk 1\n"
            "    3: " + uas + ", disk 2, cdrom 0\n"
            "  2: USB Mass Storage Device, disk 4\n"
            "controller Second Controller\n"
            " hub Root B, 3 ports\n"
            "  1: USB Input Device\n"
            "  3: " + uas + ", cdrom 1\n");
  // The index is the bridge's place in the bench's bridge list, not a device number. Bridge 2
  // presents only a CD-ROM, so that is its device path. Bridge 1 has both units, and bridge 0 has
  // no CD-ROM, which gives an empty path and not an error.
  EXPECT_EQ(host->devicePath(2), "\\\\.\\CDROM1");
  EXPECT_EQ(host->cdromPath(1), "\\\\.\\CDROM0");
  EXPECT_EQ(host->cdromPath(0), "");
}

TEST_F(SimTopology, NodesKnowTheirPropertiesParentsAndChildren) {
  auto host = mixed();
  ASSERT_TRUE(host);
  platform::UsbTree& tree = host->usbTree();
  const auto disks = host->storage().presentOf(platform::kInterfaceDisk);
  const auto cdroms = host->storage().presentOf(platform::kInterfaceCdRom);
  // The disks are those of "plain", "both" and the USB stick, in that order, and the CD-ROMs those
  // of "both" and "cd-only". So disks[1] and cdroms[0] below are two units of one bridge.
  ASSERT_EQ(disks.size(), 3u);
  ASSERT_EQ(cdroms.size(), 2u);
  std::string usbNode;
  ASSERT_TRUE(tree.parent(disks[1].nodeId, &usbNode));
  // The two units are siblings under one USB node, disk first. The comparison is ordered, so
  // swapping them would fail.
  EXPECT_EQ(tree.children(usbNode), (std::vector<std::string>{disks[1].nodeId, cdroms[0].nodeId}));
  platform::DeviceNode node;
  ASSERT_TRUE(tree.nodeProperties(disks[1].nodeId, &node));
  EXPECT_EQ(node.instanceId, disks[1].nodeId);
  EXPECT_EQ(node.className, "DiskDrive");
  EXPECT_EQ(node.description, "KX KX5530 Bridge USB Device");
  ASSERT_TRUE(tree.nodeProperties(cdroms[0].nodeId, &node));
  EXPECT_EQ(node.className, "CDROM");
  std::string hubNode;
  // Two steps up from the disk: the disk's parent is the bridge's USB node, and that node's parent
  // is the hub it is plugged into, here "Outer Hub" on port 3.
  ASSERT_TRUE(tree.parent(usbNode, &hubNode));
  ASSERT_TRUE(tree.nodeProperties(hubNode, &node));
  EXPECT_EQ(node.description, "Outer Hub");
  EXPECT_FALSE(tree.nodeProperties("USB\\VID_FFFF&PID_FFFF\\NONE", &node));
  EXPECT_TRUE(tree.children("USB\\VID_FFFF&PID_FFFF\\NONE").empty());
  // A hub or port that does not exist is an error, an empty port is not.
  const std::string root = tree.hostControllers()[0].rootHubName;
  platform::UsbPortInfo port;
  // Root hub r1 has 2 ports, so 3 is the first number beyond its range.
  EXPECT_NE(tree.portConnection(root, 3, &port), 0);
  EXPECT_NE(tree.portConnection("no such hub", 1, &port), 0);
  platform::UsbHubInfo hub;
  EXPECT_NE(tree.openHub("no such hub", &hub), 0);
}

TEST_F(SimTopology, InterfacesOpenAsTheirUnitAndReportTheirNumbers) {
  auto host = mixed();
  ASSERT_TRUE(host);
  platform::StorageInterfaces& storage = host->storage();
  const auto cdroms = storage.presentOf(platform::kInterfaceCdRom);
  // Starts as a value that is neither 5 nor 0, so the first check below can't pass on a type that
  // was never filled in.
  uint8_t type = 0xFF;
  // The CD-ROM drive is another unit of the same bridge: peripheral type 5.
  EXPECT_EQ(inquire(*host, cdroms[0].path, &type), "KX5530 Bridge   /2.02");
  EXPECT_EQ(type, 5);
  // The host names this drive "CDROM0", so the lower-case spelling shows that device paths open in
  // any case.
  EXPECT_EQ(inquire(*host, "\\\\.\\cdrom0", &type), "KX5530 Bridge   /2.02");
  EXPECT_EQ(type, 5);
  // The same bridge gives the same product text through its disk. Only the peripheral type tells
  // the units apart: 0 is a disk, 5 a CD-ROM.
  EXPECT_EQ(inquire(*host, host->devicePath(1), &type), "KX5530 Bridge   /2.02");
  EXPECT_EQ(type, 0);
  // The plain USB disk answers as another product and knows no vendor command.
  EXPECT_EQ(inquire(*host, "\\\\.\\PHYSICALDRIVE4"), "Flash Disk      /8.07");
  platform::NativeHandle handle = platform::kInvalidHandle;
  ASSERT_EQ(host->deviceIo().open("\\\\.\\PHYSICALDRIVE4", &handle), 0);
  platform::ScsiPassThroughBuffered request;
  const Cdb cdb = vendorCdb(protocol::kOpRead, protocol::cmd::kFlashId, 0, 4);
  std::memcpy(request.spt.cdb, cdb.data(), cdb.size());
  request.spt.cdbLength = uint8_t(cdb.size());
  request.spt.dataIn = platform::kDataIn;
  request.spt.dataTransferLength = 4;
  // The call itself succeeds although the disk refuses the command. The refusal shows only in the
  // SCSI status and the sense data, so a caller that looks at the return value alone would miss
  // it.
  ASSERT_EQ(host->deviceIo().sendBuffered(handle, request), 0);
  EXPECT_EQ(request.spt.scsiStatus, sim::kStatusCheckCondition);
  // In fixed-format sense data, byte 12 holds the additional sense code.
  EXPECT_EQ(request.spt.sense[12], sim::kAscInvalidCommandOpcode);
  platform::DeviceNumber number;
  ASSERT_EQ(host->deviceIo().open(cdroms[1].path, &handle), 0);
  ASSERT_EQ(host->deviceIo().deviceNumber(handle, &number), 0);
  // Type 2 is the Windows device type for a CD-ROM, and number 1 is the one in "\\.\CDROM1". Disks
  // and CD-ROMs are numbered separately, so only type and number together identify a unit.
  EXPECT_EQ(number.deviceType, 2u);
  EXPECT_EQ(number.deviceNumber, 1u);

  // Every interface path, in any case, gives its type and number.
  for (const auto cls : {platform::kInterfaceDisk, platform::kInterfaceCdRom, platform::kInterfaceVolume}) {
    for (const platform::StorageInterface& e : storage.presentOf(cls)) {
      // The lambda lowers a copy of the path, so the two are equal only if the path has no
      // upper-case letter.
      EXPECT_EQ(e.path, [&] { std::string p = e.path; for (char& c : p) c = char(std::tolower(c)); return p; }());
      ASSERT_EQ(storage.interfaceDeviceNumber(e.path, &number), 0) << e.path;
      EXPECT_EQ(number.deviceType, e.deviceType);
      EXPECT_EQ(number.deviceNumber, e.deviceNumber);
    }
  }
  EXPECT_EQ(storage.interfaceDeviceNumber("\\\\?\\nothing", &number), platform::kErrorFileNotFound);
  // present() lists device paths: disks, then CD-ROMs.
  std::vector<std::string> paths;
  // Unlike presentOf(), which gives interface paths for one class, this list holds names to open
  // and leaves volumes out, although two of the disks have one.
  for (const platform::StorageInterface& e : storage.present()) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"\\\\.\\PHYSICALDRIVE1", "\\\\.\\PHYSICALDRIVE2",
                                             "\\\\.\\PHYSICALDRIVE4", "\\\\.\\CDROM0", "\\\\.\\CDROM1"}));
}

TEST_F(SimTopology, VolumesAreRealFoldersWithTheirMediumsFacts) {
  auto host = mixed();
  ASSERT_TRUE(host);
  platform::StorageInterfaces& storage = host->storage();
  const auto volumes = storage.presentOf(platform::kInterfaceVolume);
  // Disk 1 (GPT, NTFS, read-only) and disk 2 (the defaults); the plain
  // disk's medium has no volume and the CD-ROM-only bridge no disk.
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0].deviceNumber, 1u);
  EXPECT_EQ(volumes[1].deviceNumber, 2u);
  // One row for each volume, in the order of the list above. The first repeats what the bench file
  // says about "plain". The second holds the defaults, because "both" says nothing about its
  // medium.
  const struct {
    const char* label;
    const char* fileSystem;
    const char* style;
    bool readOnly;
  } expected[] = {{"PLAIN", "NTFS", "GPT", true}, {"SIMDISK", "exFAT", "MBR", false}};
  for (size_t i = 0; i < 2; ++i) {
    std::string mountPoint;
    ASSERT_EQ(storage.volumeMountPoint(volumes[i].path, &mountPoint), 0);
    // volumeFolder() takes a bridge index. The volume index serves here only because the first two
    // bridges each have a volume and are listed in the same order.
    EXPECT_EQ(mountPoint, host->volumeFolder(i));
    EXPECT_TRUE(fs::is_directory(mountPoint));
    platform::VolumeInfo info;
    // The trailing slash is deliberate: the mount point is found with it here and without it
    // further down.
    ASSERT_EQ(storage.volumeInfo(mountPoint + "/", &info), 0);
    EXPECT_EQ(info.label, expected[i].label);
    EXPECT_EQ(info.fileSystem, expected[i].fileSystem);
    EXPECT_EQ(info.partitionStyle, expected[i].style);
    EXPECT_EQ(info.readOnly, expected[i].readOnly);
  }
  std::string mountPoint;
  EXPECT_EQ(storage.volumeMountPoint("\\\\?\\storage#volume#nothing", &mountPoint), platform::kErrorFileNotFound);
  platform::VolumeInfo info;
  EXPECT_EQ(storage.volumeInfo("/nowhere", &info), platform::kErrorFileNotFound);

  // Formatting changes the facts; a medium without a volume has none.
  sim::MediumConfig medium = host->medium(1);
  medium.volume.label = "NEWLABEL";
  host->setMedium(1, medium);
  ASSERT_EQ(storage.volumeInfo(host->volumeFolder(1), &info), 0);
  EXPECT_EQ(info.label, "NEWLABEL");
  medium.hasVolume = false;
  host->setMedium(1, medium);
  EXPECT_EQ(storage.presentOf(platform::kInterfaceVolume).size(), 1u);
  // The path was taken while the volume existed. Once the medium has none, the old path is
  // unknown, just like one that never existed.
  EXPECT_EQ(storage.volumeMountPoint(volumes[1].path, &mountPoint), platform::kErrorFileNotFound);
}

TEST_F(SimTopology, ScratchVolumeFoldersGoWithTheHost) {
  std::string folder;
  {
    auto host = mixed();
    ASSERT_TRUE(host);
    folder = host->volumeFolder(0);
    // The file makes the folder non-empty, so removing it has to take the contents along. The
    // inner block ends the host's life, while the folder's name outlives it for the check.
    std::ofstream(fs::path(folder) / "preloaded.txt") << "x";
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SimTopology, RestartKeepsInterfacePathsAndMayChangeNumbers) {
  sim::BridgeConfig config;
  config.name = "b";
  config.presentsCdRom = true;
  config.restart.newDeviceNumber = true;
  // A minute keeps bridge b away for the rest of the test, while bridge c, with a delay of 0, is
  // back by the next query. One test thus sees both states without sleeping.
  config.restart.delayMs = 60000;
  platform::SimHostOptions options;
  options.bridges = {config, config};
  options.bridges[1].name = "c";
  options.bridges[1].restart.delayMs = 0;
  std::string error;
  auto host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  const auto before = host->storage().presentOf(platform::kInterfaceDisk);
  const auto cdBefore = host->storage().presentOf(platform::kInterfaceCdRom);
  // The node must be looked up before the restart, since afterwards the disk's node is gone and
  // has no parent to ask for.
  const std::string usbNode = [&] { std::string p; (void)host->usbTree().parent(before[0].nodeId, &p); return p; }();

  ASSERT_EQ(sendRestart(*host, host->devicePath(0)), 0);

  // Away: its port is empty, its nodes and interfaces are gone.
  const std::string root = host->usbTree().hostControllers()[0].rootHubName;
  platform::UsbPortInfo port;
  // The port still exists, so the query succeeds and reports nothing connected. A port number
  // beyond the hub would be an error instead.
  ASSERT_EQ(host->usbTree().portConnection(root, 1, &port), 0);
  EXPECT_FALSE(port.connected);
  platform::DeviceNode node;
  EXPECT_FALSE(host->usbTree().nodeProperties(usbNode, &node));
  EXPECT_EQ(host->storage().presentOf(platform::kInterfaceDisk).size(), 1u);
  EXPECT_EQ(host->storage().presentOf(platform::kInterfaceVolume).size(), 1u);
  platform::DeviceNumber number;
  EXPECT_EQ(host->storage().interfaceDeviceNumber(before[0].path, &number), platform::kErrorFileNotFound);
  EXPECT_EQ(host->storage().interfaceDeviceNumber(cdBefore[0].path, &number), platform::kErrorFileNotFound);

  // Bridge c comes back at once, under the next free numbers, with the
  // same interface paths.
  ASSERT_EQ(sendRestart(*host, host->devicePath(1)), 0);
  const auto after = host->storage().presentOf(platform::kInterfaceDisk);
  const auto cdAfter = host->storage().presentOf(platform::kInterfaceCdRom);
  ASSERT_EQ(after.size(), 1u);
  ASSERT_EQ(cdAfter.size(), 1u);
  // Bridge b is still away, so c is the only entry left and moves from index 1 to index 0.
  EXPECT_EQ(after[0].path, before[1].path);
  // The disks began as 1 and 2 and the CD-ROMs as 0 and 1, so the next numbers are 3 and 2.
  // Neither b's number nor c's own old one is handed out again.
  EXPECT_EQ(after[0].deviceNumber, 3u);
  EXPECT_EQ(cdAfter[0].path, cdBefore[1].path);
  EXPECT_EQ(cdAfter[0].deviceNumber, 2u);
  EXPECT_EQ(host->devicePath(1), "\\\\.\\PHYSICALDRIVE3");
  EXPECT_EQ(host->cdromPath(1), "\\\\.\\CDROM2");
}

TEST_F(SimTopology, BadTopologyIsRefusedWithOneLineNamingTheKey) {
  const std::string bridges = R"("bridges": [{"name": "b1"}, {"name": "b2"}])";
  // Wraps a hub list into a whole bench with one controller, whose root hub must be called "root",
  // and the bridges b1 and b2. The extra text lands inside the "usb" object after the hubs, so it
  // has to start with a comma.
  const auto usb = [&](const std::string& hubs, const std::string& extra = "") {
    return R"({"usb": {"controllers": [{"root_hub": "root"}], "hubs": [)" + hubs + "]" + extra + "}, " + bridges + "}";
  };
  // A faultless root hub that holds both bridges. Cases that add a hub or device after it then
  // have a single fault, the one they test.
  const std::string root = R"({"id": "root", "ports": 2, "connect": {"1": "b1", "2": "b2"}})";
  // Each text names the key by its place in the file. In the loop case root is hubs[0], x is
  // hubs[1] and y is hubs[2], and the loop is reported at y's port 1, the connection that closes
  // it.
  const struct {
    std::string json;
    const char* where;
  } cases[] = {
      {usb(R"({"id": "root", "ports": 2, "connect": {"1": "b1", "3": "b2"}})"),
       "usb.hubs[0].connect.3: port 3 is beyond the 2 ports of hub \"root\""},
      {usb(R"({"id": "root", "ports": 3, "connect": {"1": "b1", "2": "b2", "3": "b1"}})"),
       "usb.hubs[0].connect.3: \"b1\" is already on usb.hubs[0].connect.1"},
      {usb(root + R"(, {"id": "x", "connect": {"1": "y"}}, {"id": "y", "connect": {"1": "x"}})"),
       "usb.hubs[2].connect.1: hub loop: x -> y -> x"},
      {usb(R"({"id": "root", "ports": 3, "connect": {"1": "b1", "2": "b2", "3": "root"}})"),
       "usb.hubs[0].connect.3: \"root\" is already on usb.controllers[0].root_hub"},
      {usb(R"({"id": "root", "ports": 2, "connect": {"1": "b1"}})"), "bridges[1]: on no port"},
      {usb(root + R"(, {"id": "spare"})"), "usb.hubs[1]: on no port and the root hub of no controller"},
      {usb(root, R"(, "devices": [{"id": "cam"}])"), "usb.devices[0]: on no port"},
      {usb(R"({"id": "root", "ports": 2, "connect": {"1": "b1", "2": "b3"}})"),
       "usb.hubs[0].connect.2: no hub, device or bridge named \"b3\""},
      {usb(root + R"(, {"id": "root"})"), "usb.hubs[1].id: \"root\" names something else already"},
      {usb(R"({"id": "root", "connect": {"0": "b1"}})"), "usb.hubs[0].connect.0: expected a port number from 1"},
      {usb(R"({"id": "root", "connect": {"one": "b1"}})"), "usb.hubs[0].connect.one: expected a port number"},
      {usb(R"({"id": "root", "ports": 0})"), "usb.hubs[0].ports: expected an integer"},
      {usb(R"({"id": "root", "ports": 2, "colour": 1})"), "usb.hubs[0].colour: unknown key"},
      {usb(root, R"(, "devices": [{"id": "s", "disk": {"medium": {"partition_style": "APM"}}}])"),
       "usb.devices[0].disk.medium.partition_style: expected \"MBR\", \"GPT\" or \"RAW\""},
      {R"({"usb": {"controllers": [{"root_hub": "none"}]}, "bridges": []})",
       "usb.controllers[0].root_hub: no hub named \"none\""},
      {R"({"usb": {"controllers": [{}], "hubs": [{"id": "h"}]}, "bridges": []})", "usb.controllers[0].root_hub: missing"},
      {R"({"usb": {"controllers": [{"root_hub": "h"}], "hubs": [{"id": "h", "connect": {"1": "b"}}]},
           "bridges": [{"name": "b"}, {"name": "b"}]})",
       "usb.hubs[0].connect.1: more than one bridge is named \"b\""},
      {usb(R"({"id": "root", "ports": 2, "link": "usb5", "connect": {"1": "b1", "2": "b2"}})"),
       "usb.hubs[0].link: expected a USB speed: \"usb2\", \"usb3\", \"usb3.1\" or \"usb3.2\""},
      {usb(R"({"id": "root", "ports": 2, "link": "usb2", "connect": {"1": "b1", "2": "hub"}},
               {"id": "hub", "link": "usb3", "connect": {"1": "b2"}})"),
       "usb.hubs[1].link: \"usb3\" is faster than the \"usb2\" link of hub \"root\""},
      {R"({"usb": {"controllers": [{"root_hub": "root", "link": "usb2"}],
                   "hubs": [{"id": "root", "link": "usb3.1", "connect": {"1": "b"}}]}, "bridges": [{"name": "b"}]})",
       "usb.hubs[0].link: \"usb3.1\" is faster than the \"usb2\" link of its controller usb.controllers[0]"},
      {R"({"usb": {"controllers": [{"root_hub": "root", "link": 3}],
                   "hubs": [{"id": "root", "connect": {"1": "b"}}]}, "bridges": [{"name": "b"}]})",
       "usb.controllers[0].link: expected a USB speed"},
      {usb(R"({"id": "root", "ports": 16, "link": "usb3", "connect": {"1": "b1", "2": "b2"}})"),
       "usb.hubs[0].ports: 16 ports, more than the 15 a USB 3 hub's descriptor counts"},
      {R"({"bridges": [{"presents": "floppy"}]})", "bridges[0].presents: expected \"disk\", \"cdrom\" or \"disk+cdrom\""},
      {R"({"bridges": [{"medium": {"volume": {"label": 7}}}]})", "bridges[0].medium.volume.label: expected a string"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(load(c.json, &error)) << c.json;
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the file's path.
    EXPECT_EQ(error.rfind(path_ + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.json << "\n gave " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The reader alone refuses it the same way (found by fuzzing: a hub
    // port naming a bridge the file does not have passed the reader).
    platform::BenchDescription bench;
    std::string readError;
    // Reads the file load() has just written for this case, so it must come after that call. The
    // whole message has to match, path included.
    EXPECT_FALSE(platform::readBenchFile(path_, &bench, &readError)) << c.json;
    EXPECT_EQ(readError, error);
  }
}

TEST(SimTopologyOptions, GivenLayoutIsCheckedToo) {
  platform::SimHostOptions options;
  options.bridges.resize(1);
  options.bridges[0].name = "b";
  options.usb.controllers.resize(1);
  options.usb.controllers[0].rootHub = "r";
  // The hub "r" has 1 port, yet its bridge is put on port 2. No file is involved, so the message
  // starts with "bench" where a path would otherwise stand.
  options.usb.hubs = {{"r", "Root", 1, {{2, "b"}}, ""}};
  std::string error;
  EXPECT_FALSE(platform::createSimHost(options, &error));
  EXPECT_EQ(error, "bench: usb.hubs[0].connect.2: port 2 is beyond the 1 ports of hub \"r\"");
}

}  // namespace
