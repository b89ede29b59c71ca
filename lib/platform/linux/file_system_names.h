// File system and partition table names as the program shows them, from
// the names blkid and the mount table use.
#pragma once

#include <string>

namespace platform::linuxbackend {

// "vfat" with version "FAT32" -> "FAT32", "vfat" otherwise -> "FAT",
// "exfat" -> "exFAT", "ntfs"/"ntfs3" -> "NTFS", "iso9660" -> "CDFS",
// "udf" -> "UDF"; any other type keeps its own name.
std::string fileSystemName(const std::string& type, const std::string& version);

// ID_PART_TABLE_TYPE: "gpt" -> "GPT", "dos" -> "MBR"; empty for anything else.
std::string partitionStyleName(const std::string& tableType);

}  // namespace platform::linuxbackend
