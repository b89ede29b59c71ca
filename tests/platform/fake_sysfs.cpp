/*
 * Builds the tree from real folders, short text files and symlinks, so a reader follows links just
 * as it would in sysfs. The constructor makes the class, bus and dev folders that the other
 * methods link into. Device folders lie below devices/; block devices are also linked by name in
 * class/block, and blockDir() turns such a name back into its folder. A disk must therefore be
 * added before its partitions, holders, number or attributes. Adding the same link twice throws,
 * because the symlink calls do not replace an existing entry.
 */
#include "fake_sysfs.h"

#include <fstream>
#include <stdexcept>

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

// Opening the stream truncates, so writing an attribute again replaces its text. The parent
// folders come first because a stream cannot create them, which lets attribute names hold a slash,
// such as "queue/ro".
void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Every folder from `from` (exclusive) down to `to` becomes a device.
void markDevices(const fs::path& from, const fs::path& to) {
  // With `to` = devices/a/b this visits devices/a and then devices/a/b. A "uevent" already there
  // is kept, so devices may share parents.
  fs::path at = from;
  for (const fs::path& part : fs::relative(to, from)) {
    at /= part;
    fs::create_directories(at);
    if (!fs::exists(at / "uevent")) writeFile(at / "uevent", "");
  }
}

std::string numberText(unsigned major, unsigned minor) {
  return std::to_string(major) + ":" + std::to_string(minor);
}

}  // namespace

FakeSysfs::FakeSysfs() : root_(temp_.path()) {
  fs::create_directories(root_ / "devices");
  fs::create_directories(root_ / "class" / "scsi_generic");
  fs::create_directories(root_ / "class" / "block");
  fs::create_directories(root_ / "dev" / "block");
  fs::create_directories(root_ / "bus" / "usb" / "devices");
  fs::create_directories(root_ / "udev");
  writeFile(root_ / "mountinfo", "");
  writeFile(root_ / "swaps", "Filename\tType\tSize\tUsed\tPriority\n");
}

FakeSysfs::~FakeSysfs() = default;

// "dev-nodes" is kept apart from the tree's own dev/ folder, which holds the major:minor links.
LinuxPaths FakeSysfs::paths() const {
  LinuxPaths paths;
  paths.sys = root();
  paths.dev = root() + "/dev-nodes";
  paths.udevData = root() + "/udev";
  paths.mountTable = root() + "/mountinfo";
  paths.swaps = root() + "/swaps";
  return paths;
}

std::string FakeSysfs::addDevice(const std::string& path, const Attributes& attributes) {
  const fs::path device = root_ / "devices" / path;
  markDevices(root_ / "devices", device);
  for (const auto& [name, text] : attributes) writeFile(device / name, text + "\n");
  return fs::canonical(device).string();
}

std::string FakeSysfs::addUsbDevice(const std::string& path, const Attributes& attributes) {
  const std::string device = addDevice(path, attributes);
  // The link is named by the last path component, e.g. "2-1".
  fs::create_directory_symlink(device, root_ / "bus" / "usb" / "devices" / fs::path(path).filename());
  return device;
}

fs::path FakeSysfs::deviceDir(const std::string& hctl) const {
  // The iterator does not follow symlinks, so "device" links that point back up cannot make it
  // loop. The first folder with the name is taken.
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "devices")) {
    if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() == hctl) return entry.path();
  }
  throw std::runtime_error("no SCSI device " + hctl);
}

fs::path FakeSysfs::blockDir(const std::string& name) const {
  // Throws when the name has no entry in class/block. A partition resolves to a folder inside its
  // disk's folder.
  return fs::canonical(root_ / "class" / "block" / name);
}

void FakeSysfs::makeBlockDevice(const fs::path& folder) {
  fs::create_directories(folder);
  writeFile(folder / "uevent", "");
  fs::create_directory_symlink(root_ / "class" / "block", folder / "subsystem");
  fs::create_directory_symlink(folder, root_ / "class" / "block" / folder.filename());
}

void FakeSysfs::addScsiDevice(const std::string& parent, const std::string& hctl, int scsiType,
                              uint32_t sgIndex, const std::string& blockName,
                              std::optional<uint32_t> dmaAlignment) {
  // "6:0:0:0" is cut at its first colon for host6 and at its last for target6:0:0, giving
  // host6/target6:0:0/6:0:0:0.
  const std::string host = hctl.substr(0, hctl.find(':'));
  const fs::path device = root_ / "devices" / parent / ("host" + host) /
                          ("target" + hctl.substr(0, hctl.rfind(':'))) / hctl;
  markDevices(root_ / "devices", device);
  writeFile(device / "type", std::to_string(scsiType) + "\n");
  const std::string sgName = "sg" + std::to_string(sgIndex);
  const fs::path sgDir = device / "scsi_generic" / sgName;
  fs::create_directories(sgDir);
  writeFile(sgDir / "uevent", "");
  fs::create_directory_symlink("../..", sgDir / "device");
  fs::create_directory_symlink(sgDir, root_ / "class" / "scsi_generic" / sgName);
  if (!blockName.empty()) {
    const fs::path block = device / "block" / blockName;
    makeBlockDevice(block);
    // The target is relative to the disk's folder, so it leads from <device>/block/sdb to
    // <device>. If a test moves the folder below another SCSI device, the link leads to that one.
    fs::create_directory_symlink("../..", block / "device");
    fs::create_directories(block / "queue");
    if (dmaAlignment) writeFile(block / "queue" / "dma_alignment", std::to_string(*dmaAlignment) + "\n");
  }
}

void FakeSysfs::setBlockNumber(const std::string& name, unsigned major, unsigned minor) {
  const fs::path block = blockDir(name);
  writeFile(block / "dev", numberText(major, minor) + "\n");
  fs::create_directory_symlink(block, root_ / "dev" / "block" / numberText(major, minor));
}

void FakeSysfs::addPartition(const std::string& disk, const std::string& name, uint32_t number,
                             unsigned major, unsigned minor, uint64_t start, uint64_t size) {
  const fs::path partition = blockDir(disk) / name;
  // This must come before setBlockNumber(), which finds the partition through its class/block
  // link.
  makeBlockDevice(partition);
  writeFile(partition / "partition", std::to_string(number) + "\n");
  writeFile(partition / "start", std::to_string(start) + "\n");
  writeFile(partition / "size", std::to_string(size) + "\n");
  setBlockNumber(name, major, minor);
}

void FakeSysfs::addHolder(const std::string& on, const std::string& holder, unsigned major, unsigned minor,
                          const Attributes& attributes) {
  const fs::path folder = root_ / "devices" / "virtual" / "block" / holder;
  // For a holder that exists, the given number is ignored; its attributes are still written and
  // the new link is added.
  if (!fs::exists(folder)) {
    makeBlockDevice(folder);
    setBlockNumber(holder, major, minor);
  }
  for (const auto& [name, text] : attributes) writeFile(folder / name, text + "\n");
  fs::create_directories(blockDir(on) / "holders");
  fs::create_directory_symlink(folder, blockDir(on) / "holders" / holder);
}

void FakeSysfs::setBlockAttribute(const std::string& block, const std::string& name, const std::string& text) {
  writeFile(blockDir(block) / name, text + "\n");
}

void FakeSysfs::linkBlockDevice(unsigned major, unsigned minor, const std::string& hctl) {
  // Here dev/block/<number> is a plain folder holding just a "device" link, so a number taken from
  // the host's own device can be tied to a fake SCSI device.
  const fs::path block = root_ / "dev" / "block" / numberText(major, minor);
  fs::create_directories(block);
  fs::create_directory_symlink(deviceDir(hctl), block / "device");
}

void FakeSysfs::addStrayClassEntry(const std::string& name) {
  fs::create_directories(root_ / "class" / "scsi_generic" / name);
}

void FakeSysfs::setUdevProperties(const std::string& id, const Attributes& properties) {
  // The I: and G: lines surround the properties, so a parser has to pick out the E: lines.
  std::string text = "I:12345\n";
  for (const auto& [key, value] : properties) text += "E:" + key + "=" + value + "\n";
  text += "G:systemd\n";
  writeFile(root_ / "udev" / id, text);
}

void FakeSysfs::setMounts(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  writeFile(root_ / "mountinfo", text);
}

void FakeSysfs::setSwaps(const std::vector<std::string>& devices) {
  std::string text = "Filename\tType\tSize\tUsed\tPriority\n";
  for (const std::string& device : devices) text += device + "\tpartition\t1048572\t0\t-2\n";
  writeFile(root_ / "swaps", text);
}

std::string mountLine(uint32_t id, unsigned major, unsigned minor, const std::string& mountPoint,
                      const std::string& type, const std::string& options) {
  // For example "40 1 253:0 / /home rw shared:1 - ext4 /dev/x rw". The source is fixed at /dev/x,
  // so a reader can match such a line to its device by number only.
  return std::to_string(id) + " 1 " + numberText(major, minor) + " / " + mountPoint + " " + options +
         " shared:1 - " + type + " /dev/x " + options;
}

}  // namespace platform::linuxbackend
