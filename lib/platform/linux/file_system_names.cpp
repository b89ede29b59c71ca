/*
 * Maps file system and partition table type names to display names by exact, case-sensitive
 * comparison.
 */
#include "file_system_names.h"

#include <map>

namespace platform::linuxbackend {

std::string fileSystemName(const std::string& type, const std::string& version) {
  // "msdos" is treated like "vfat": any version but exactly "FAT32", even an empty one, gives
  // "FAT".
  if (type == "vfat" || type == "msdos") return version == "FAT32" ? "FAT32" : "FAT";
  static const std::map<std::string, std::string> names{
      {"exfat", "exFAT"}, {"ntfs", "NTFS"}, {"ntfs3", "NTFS"}, {"iso9660", "CDFS"}, {"udf", "UDF"},
  };
  const auto it = names.find(type);
  return it == names.end() ? type : it->second;
}

std::string partitionStyleName(const std::string& tableType) {
  if (tableType == "gpt") return "GPT";
  if (tableType == "dos") return "MBR";
  return {};
}

}  // namespace platform::linuxbackend
