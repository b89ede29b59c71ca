/*
 * Turns format option texts into enum values and back, and judges volume labels. Parsing ignores
 * case and leaves the output alone when it fails. labelProblem first has utf8Length check and
 * measure the label, then refuses control characters, then applies the limits of the file system;
 * an empty result means the label is accepted.
 */
#include "platform/disk_format.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string upper(std::string text) {
  // toupper is defined only for unsigned char values and EOF, hence the unsigned parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Characters of a UTF-8 text (continuation bytes not counted); -1 when the
// text is not well-formed UTF-8.
long utf8Length(const std::string& text) {
  long count = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    // The lead byte tells how many bytes follow: 0xC3 >> 5 is 6, so one; 99 marks a byte that
    // cannot start a character.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 99;
    // Also catches a character cut off at the end of the text: a lone 0xC3 gives 0 + 1 >= 1.
    if (extra == 99 || i + extra >= text.size()) return -1;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return -1;
    }
    i += extra + 1;
    // Characters beyond the 16-bit plane take two UTF-16 units.
    count += extra == 3 ? 2 : 1;
  }
  return count;
}

}  // namespace

bool parsePartitionStyle(const std::string& text, PartitionStyle* out) {
  const std::string u = upper(text);
  if (u == "GPT") *out = PartitionStyle::Gpt;
  else if (u == "MBR") *out = PartitionStyle::Mbr;
  else return false;
  return true;
}

bool parseFileSystem(const std::string& text, FileSystem* out) {
  const std::string u = upper(text);
  if (u == "EXFAT") *out = FileSystem::ExFat;
  else if (u == "NTFS") *out = FileSystem::Ntfs;
  else if (u == "FAT32") *out = FileSystem::Fat32;
  else return false;
  return true;
}

const char* partitionStyleName(PartitionStyle style) { return style == PartitionStyle::Gpt ? "GPT" : "MBR"; }

const char* fileSystemName(FileSystem fileSystem) {
  switch (fileSystem) {
    case FileSystem::ExFat: return "exFAT";
    case FileSystem::Ntfs: return "NTFS";
    case FileSystem::Fat32: return "FAT32";
  }
  return "?";
}

std::string labelProblem(FileSystem fileSystem, const std::string& label) {
  const long length = utf8Length(label);
  if (length < 0) return "the label is not valid UTF-8 text";
  for (unsigned char c : label) {
    if (c < 0x20 || c == 0x7F) return "the label holds a control character";
  }
  switch (fileSystem) {
    case FileSystem::ExFat:
      // length counts UTF-16 units, so a four-byte character costs two: five of them make 10 and
      // pass, six make 12 and fail.
      if (length > 11) return "an exFAT label holds at most 11 characters";
      break;
    case FileSystem::Ntfs:
      if (length > 128) return "an NTFS label holds at most 128 characters";
      break;
    case FileSystem::Fat32:
      // Counts bytes, which equal characters once the ASCII test below has passed.
      if (label.size() > 11) return "a FAT32 label holds at most 11 characters";
      for (unsigned char c : label) {
        if (c >= 0x80) return "a FAT32 label holds only ASCII characters";
        if (std::string("*?.,;:/\\|+=<>[]\"").find(static_cast<char>(c)) != std::string::npos) {
          return std::string("a FAT32 label cannot hold '") + static_cast<char>(c) + "'";
        }
      }
      break;
  }
  return {};
}

}  // namespace platform
