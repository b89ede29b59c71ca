// Disk formatting: one partition table, one file system with its label,
// on one disk, from structured arguments. No caller text ever becomes a
// command line or a script; backends start their tools with argument
// vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PartitionStyle { Gpt, Mbr };
enum class FileSystem { ExFat, Ntfs, Fat32 };

struct DiskFormatRequest {
  // The disk as DeviceIo::open takes it ("\\.\PHYSICALDRIVE<n>").
  std::string devicePath;
  // The USB storage function the disk must sit below (the node id UsbTree
  // gives it): a disk elsewhere is refused.
  std::string usbNodeId;
  PartitionStyle partitionStyle = PartitionStyle::Gpt;
  FileSystem fileSystem = FileSystem::ExFat;
  std::string label;
};

struct DiskFormatReport {
  std::string mountPoint;        // where the new volume is mounted
  std::string error;             // one line naming the disk and the step; empty on success
  std::vector<std::string> log;  // what each tool said, one entry per run
};

class DiskFormatter {
 public:
  virtual ~DiskFormatter() = default;
  // Partitions, formats, labels and mounts the disk. 0, or an error code
  // with report->error set; a refusal changes nothing on the disk.
  [[nodiscard]] virtual int32_t format(const DiskFormatRequest& request, DiskFormatReport* report) = 0;
};

// "GPT"/"MBR" and "exFAT"/"NTFS"/"FAT32", case-insensitive. False for
// anything else.
bool parsePartitionStyle(const std::string& text, PartitionStyle* out);
bool parseFileSystem(const std::string& text, FileSystem* out);
const char* partitionStyleName(PartitionStyle style);
const char* fileSystemName(FileSystem fileSystem);

// Why `label` cannot name a volume of `fileSystem`; empty when it can.
std::string labelProblem(FileSystem fileSystem, const std::string& label);

}  // namespace platform
