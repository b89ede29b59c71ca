#include "fake_sysfs.h"

#include <fstream>
#include <stdexcept>

namespace platform::linuxbackend {
namespace fs = std::filesystem;
namespace {

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

FakeSysfs::FakeSysfs() : root_(temp_.path()) {
  fs::create_directories(root_ / "class" / "scsi_generic");
  fs::create_directories(root_ / "dev" / "block");
}

FakeSysfs::~FakeSysfs() = default;

fs::path FakeSysfs::deviceDir(const std::string& hctl) const {
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "devices")) {
    if (entry.is_directory() && entry.path().filename() == hctl) return entry.path();
  }
  throw std::runtime_error("no SCSI device " + hctl);
}

void FakeSysfs::addScsiDevice(const std::string& parent, const std::string& hctl, int scsiType,
                              uint32_t sgIndex, const std::string& blockName,
                              std::optional<uint32_t> dmaAlignment) {
  // As the kernel lays it out: .../hostH/targetH:C:T/H:C:T:L.
  const fs::path device = root_ / "devices" / parent / ("host" + hctl.substr(0, hctl.find(':'))) /
                          ("target" + hctl.substr(0, hctl.rfind(':'))) / hctl;
  writeFile(device / "type", std::to_string(scsiType) + "\n");
  const std::string sgName = "sg" + std::to_string(sgIndex);
  const fs::path sgDir = device / "scsi_generic" / sgName;
  fs::create_directories(sgDir);
  fs::create_directory_symlink("../..", sgDir / "device");
  fs::create_directory_symlink(sgDir, root_ / "class" / "scsi_generic" / sgName);
  if (!blockName.empty()) {
    fs::create_directories(device / "block" / blockName / "queue");
    if (dmaAlignment) {
      writeFile(device / "block" / blockName / "queue" / "dma_alignment",
                std::to_string(*dmaAlignment) + "\n");
    }
  }
}

void FakeSysfs::linkBlockDevice(unsigned major, unsigned minor, const std::string& hctl) {
  const fs::path block = root_ / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
  fs::create_directories(block);
  fs::create_directory_symlink(deviceDir(hctl), block / "device");
}

void FakeSysfs::addStrayClassEntry(const std::string& name) {
  fs::create_directories(root_ / "class" / "scsi_generic" / name);
}

}  // namespace platform::linuxbackend
