// What the Linux backend reads from the kernel and udev, on arbitrary
// bytes: a small machine (one bridge with a disk and a CD-ROM on a hub, a
// USB stick, a SATA disk) is laid out once, and every input rewrites the
// files below with its sections (separated by a zero byte) before the
// backend lists interfaces, volumes, mounts, swap, udev properties and the
// hubs and ports of the USB tree on it. Never a crash, a hang or a read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "block_devices.h"
#include "linux_storage.h"
#include "linux_usb_tree.h"
#include "mount_table.h"
#include "scratch.h"
#include "station_machine.h"
#include "sysfs.h"
#include "udev_database.h"
#include "volume_facts.h"
#include "volume_table.h"

namespace lb = platform::linuxbackend;
namespace fs = std::filesystem;

namespace {

lb::StationMachine* machine = nullptr;

// The files each section of the input replaces, in order.
std::vector<fs::path> targets() {
  const lb::LinuxPaths paths = machine->tree.paths();
  const fs::path sdb = machine->tree.blockDir("sdb");
  const fs::path sdb1 = machine->tree.blockDir("sdb1");
  return {paths.mountTable,
          paths.swaps,
          fs::path(paths.udevData) / "b8:17",
          fs::path(paths.udevData) / "b8:16",
          sdb1 / "dev",
          sdb / "queue" / "max_sectors_kb",
          sdb / "queue" / "dma_alignment",
          machine->tree.deviceDir("6:0:0:0") / "type",
          sdb1 / "partition",
          sdb / "ro",
          fs::path(machine->bridge) / "bDeviceClass",
          fs::path(machine->tree.root()) / "devices/pci0000:00/0000:00:14.0/usb1/1-1/maxchild"};
}

void walkHub(platform::UsbTree& tree, const std::string& hub, int depth) {
  if (depth > 8) std::abort();
  platform::UsbHubInfo info;
  if (tree.openHub(hub, &info) != 0) return;
  for (uint32_t port = 1; port <= info.portCount && port <= 32; ++port) {
    platform::UsbPortInfo portInfo;
    if (tree.portConnection(hub, port, &portInfo) == 0 && portInfo.isHub && !portInfo.hubName.empty())
      walkHub(tree, portInfo.hubName, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TMPDIR", fuzzScratch().c_str(), 1);  // the machine lives in memory
  machine = new lb::StationMachine;
  if (!seeding()) return 0;
  // Seed: the machine's own files, as the fake sysfs lays them out.
  std::string seed;
  for (const fs::path& file : targets()) {
    std::ifstream in(file, std::ios::binary);
    seed += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    seed += '\0';
  }
  writeSeed("station", seed);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (const fs::path& file : targets()) {
    if (start > input.size()) break;
    size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    writeFuzzFile(file.string(), input.substr(start, end - start));
    start = end + 1;
  }
  const lb::LinuxPaths paths = machine->tree.paths();
  const std::vector<lb::MountEntry> mounts = lb::readMountTable(paths.mountTable);
  (void)lb::readSwaps(paths.swaps);
  for (const auto& [key, value] : lb::udevProperties(paths.udevData, "b8:17"))
    (void)lb::decodeUdevEscapes(value);
  lb::Sysfs sysfs(paths.sys);
  for (const lb::ScsiGenericNode& node : sysfs.scsiGenericNodes()) {
    (void)sysfs.dmaAlignmentMask(node.index);
    (void)sysfs.maxTransferLength(node.index);
    (void)sysfs.blockName(node.index);
    (void)lb::fileSystemsInUse(paths, node.index);
  }
  (void)sysfs.sgOfBlockDevice(8, 17);
  (void)lb::listVolumes(paths, mounts);
  size_t looked = 0;
  for (const lb::MountEntry& mount : mounts) {
    if (++looked > 8) break;
    platform::VolumeInfo info;
    (void)lb::readVolumeFacts(paths, mount.mountPoint, &info);
  }
  lb::LinuxStorageInterfaces storage(paths);
  (void)storage.present();
  lb::LinuxUsbTree usb(paths);
  for (const platform::UsbHostController& controller : usb.hostControllers()) {
    platform::DeviceNode properties;
    (void)usb.nodeProperties(controller.nodeId, &properties);
    if (!controller.rootHubName.empty()) walkHub(usb, controller.rootHubName, 0);
  }
  return 0;
}
