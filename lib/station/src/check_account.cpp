// The account: not root, in the operators' group (in the group file and
// in this login), not in the group that may write every disk.
#include <algorithm>

#include "station/station_check.h"

namespace station {

// Compares two views of membership: `listed` is what the account files say, `active` is what this
// process holds. Listed but not active means that a new login is enough; neither means that the
// account must be added first.
std::vector<Finding> checkAccount(const CheckInputs& in) {
  const Account& account = in.account;
  const std::string& group = in.settings.group;
  std::vector<Finding> found;
  if (account.root()) {
    found.push_back({false, "running as root, which can write every disk of this station",
                     "run Batchline as an operator account in group " + group});
  }
  GroupEntry entry;
  if (!findGroup(in.paths.groupFile(), group, &entry)) {
    found.push_back({false, "group " + group + " does not exist", "sudo addgroup --system " + group});
    // Without the group's gid the membership tests below have nothing to compare with.
    return found;
  }
  uint32_t primary = 0;
  // An account whose primary group this is need not appear in the group's member list, so the gid
  // in the passwd file counts too.
  const bool listed = std::count(entry.members.begin(), entry.members.end(), account.name) > 0 ||
                      (primaryGroup(in.paths.passwdFile(), account.name, &primary) && primary == entry.gid);
  // A process gets its groups at login, so a later usermod does not show here until the next one.
  const bool active = std::count(account.processGroups.begin(), account.processGroups.end(), entry.gid) > 0;
  if (!listed && !active) {
    found.push_back({false, "account " + account.name + " is not in group " + group,
                     "sudo usermod -aG " + group + " " + account.name + ", then log in again"});
  } else if (!active) {
    found.push_back({false, "account " + account.name + " is in group " + group + " but this login is not yet",
                     "log out and in again"});
  } else {
    found.push_back({true, "account " + account.name + " is in group " + group, {}});
  }
  GroupEntry disk;
  // Root is left out because the finding above already says that it can write every disk.
  if (!account.root() && findGroup(in.paths.groupFile(), "disk", &disk) &&
      std::count(account.processGroups.begin(), account.processGroups.end(), disk.gid) > 0) {
    found.push_back({false, "account " + account.name + " is in group disk, which can write every disk",
                     "sudo gpasswd -d " + account.name + " disk, then log in again"});
  }
  return found;
}

}  // namespace station
