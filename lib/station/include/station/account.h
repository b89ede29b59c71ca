// Who runs the program: the account and the groups this login has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace station {

struct Account {
  std::string name;
  uint32_t uid = 0;
  std::vector<uint32_t> processGroups;  // the groups this process has now (primary included)
  bool root() const { return uid == 0; }
};

// This process's account.
Account currentAccount();

// What root may do to a station, said on standard error and in the
// window's log when a program runs as root.
constexpr const char* kRootWarning =
    "warning: running as root: root can write every disk of this station, its system disk included; "
    "run Batchline as an operator account in the station's group (see `batchline-cli station check`)";

struct GroupEntry {
  std::string name;
  uint32_t gid = 0;
  std::vector<std::string> members;
};

// The entry of group `name` in a group file (/etc/group format); false
// when the file has none.
bool findGroup(const std::string& groupFile, const std::string& name, GroupEntry* out);
// The primary group id of account `name` in a passwd file; false when absent.
bool primaryGroup(const std::string& passwdFile, const std::string& name, uint32_t* gid);

}  // namespace station
