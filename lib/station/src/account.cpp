/*
 * Gathers the facts about the running account. The process's identity comes from system calls,
 * while groups and primary groups are looked up in files whose paths the caller passes. Both
 * lookups read line by line, split at colons with fields() and pass over lines that do not parse.
 */
#include "station/account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace station {
namespace {

// std::getline gives no last field after a trailing separator, so it is added by hand:
// "batchline:x:998:" yields four fields, and a group without members still passes findGroup's size
// test.
std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.push_back({});
  return parts;
}

// Digits are checked first because std::stoul throws on text without a number; a refusal leaves
// *id as it was.
bool parseId(const std::string& text, uint32_t* id) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *id = uint32_t(std::stoul(text));
  return true;
}

}  // namespace

Account currentAccount() {
  Account account;
  account.uid = ::getuid();
  const passwd* entry = ::getpwuid(account.uid);
  account.name = entry ? entry->pw_name : std::to_string(account.uid);
  // A size of 0 asks for the count alone; max() turns a failure (-1) into an empty list.
  std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
  const int count = ::getgroups(int(groups.size()), groups.data());
  for (int i = 0; i < count; ++i) account.processGroups.push_back(groups[size_t(i)]);
  // POSIX leaves open whether getgroups lists the effective group, so it is added; a duplicate
  // does not disturb a membership test.
  account.processGroups.push_back(::getegid());
  return account;
}

bool findGroup(const std::string& groupFile, const std::string& name, GroupEntry* out) {
  std::ifstream in(groupFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = fields(line, ':');
    if (parts.size() < 4 || parts[0] != name || !parseId(parts[2], &out->gid)) continue;
    out->name = name;
    out->members.clear();
    for (const std::string& member : fields(parts[3], ','))
      if (!member.empty()) out->members.push_back(member);
    return true;
  }
  return false;
}

bool primaryGroup(const std::string& passwdFile, const std::string& name, uint32_t* gid) {
  std::ifstream in(passwdFile);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = fields(line, ':');
    if (parts.size() >= 4 && parts[0] == name && parseId(parts[3], gid)) return true;
  }
  return false;
}

}  // namespace station
