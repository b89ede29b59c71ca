/*
 * Parses the kernel's mount and swap tables into plain records. readMountTable() feeds each line
 * to parseMountLine(), which splits it at white space first and undoes the escapes afterwards, so
 * a mount point containing a space stays one field.
 */
#include "mount_table.h"

#include <fstream>
#include <sstream>

namespace platform::linuxbackend {
namespace {

// The kernel writes space, tab, line break and backslash as \ooo.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs three characters after the backslash; anything that is not three octal digits is
    // copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        // "\040" is octal for 32, a space.
        out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Compares whole items, so "ro" is not found in "errors=remount-ro".
bool hasOption(const std::string& options, const std::string& option) {
  std::stringstream list(options);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

bool parseNumber(const std::string& text, unsigned* out) {
  // Nine digits at most, so the value (up to 999999999) fits 32 bits and stoul cannot throw.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *out = static_cast<unsigned>(std::stoul(text));
  return true;
}

}  // namespace

bool parseMountLine(const std::string& line, MountEntry* out) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  // id parent major:minor root mount-point options [optional...] - type source super-options
  size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // The "-" follows a varying number of optional fields, so it is searched for from index 6. This
  // test also rejects short lines, which makes the fixed indexes below valid.
  if (separator + 2 >= fields.size()) return false;
  MountEntry entry;
  unsigned id = 0;
  if (!parseNumber(fields[0], &id)) return false;
  entry.mountId = id;
  const size_t colon = fields[2].find(':');
  if (colon == std::string::npos || !parseNumber(fields[2].substr(0, colon), &entry.major) ||
      !parseNumber(fields[2].substr(colon + 1), &entry.minor))
    return false;
  entry.root = unescape(fields[3]);
  entry.mountPoint = unescape(fields[4]);
  entry.fileSystem = unescape(fields[separator + 1]);
  entry.source = unescape(fields[separator + 2]);
  const std::string superOptions = separator + 3 < fields.size() ? fields[separator + 3] : "";
  // Either place can make it read-only: field 5 holds the options of this mount, the last field
  // those of the file system.
  entry.readOnly = hasOption(fields[5], "ro") || hasOption(superOptions, "ro");
  *out = std::move(entry);
  return true;
}

std::vector<MountEntry> readMountTable(const std::string& file) {
  std::vector<MountEntry> entries;
  std::ifstream in(file);
  std::string line;
  while (in && std::getline(in, line)) {
    MountEntry entry;
    if (parseMountLine(line, &entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> readSwaps(const std::string& file) {
  std::vector<std::string> devices;
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device;
    // The path is the first column; blank lines are skipped.
    if (fields >> device) devices.push_back(unescape(device));
  }
  return devices;
}

}  // namespace platform::linuxbackend
