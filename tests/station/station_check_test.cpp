// `station check` on a fixture station: all OK as set up, then each
// condition broken in turn, with the line and the fix it must show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "station_fixture.h"

namespace station {
namespace {

// Flattens the findings into the printed lines, in their order. One finding can give several
// lines, as a differing rule file does with its indented details, so the number of lines is not
// the number of findings.
std::vector<std::string> allLines(const std::vector<Finding>& findings) {
  std::vector<std::string> lines;
  for (const Finding& finding : findings)
    for (const std::string& line : findingLines(finding)) lines.push_back(line);
  return lines;
}

// Every line gets its newline, the last one too. A search text that ends in a newline therefore
// matches only up to a real line end, never the front part of a longer line.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Two checks complete each other here: no line may be anything but OK, and the listed lines must
// all be there. The first alone would still pass if a check dropped out and printed nothing.
TEST(StationCheck, AStationSetUpAsItShouldBeIsAllOk) {
  StationFixture station;
  // The fixture has to put capabilities on its program files, which not every process may do.
  // Without them the capability lines could not be OK, so the test is skipped rather than failed.
  if (!station.capabilitiesSet()) GTEST_SKIP() << "this process cannot set file capabilities";
  const std::vector<std::string> lines = allLines(checkStation(station.inputs));
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. The prefix is nine characters wide, as is PROBLEM with its two spaces.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("OK       ", 0), 0u) << line;
  const std::string text = joined(lines);
  for (const char* expected :
       {"OK       /usr/bin/batchline carries cap_sys_rawio\n", "OK       /usr/bin/batchline-cli carries cap_sys_rawio\n",
        "OK       account operator is in group batchline\n", "OK       bridge USB ids: 1d6b:5530\n",
        "OK       rule file /etc/udev/rules.d/70-batchline.rules matches the ids\n", "OK       udev is running\n",
        "OK       udisks2 is running\n",
        "OK       bridge node /dev/sg2 (1d6b:5530) is open to group batchline\n",
        "OK       bridge node /dev/sdb1 (1d6b:5530) is open to group batchline\n",
        "OK       bridge node /dev/sr0 (1d6b:5530) is open to group batchline\n",
        "OK       no other disk is open to group batchline\n", "OK       formatting tools present\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "in\n" << text;
}

// Each row damages a fresh station in one way and names the first PROBLEM line that must follow.
// Later problems caused by the same damage are only counted, not compared.
TEST(StationCheck, EachBrokenConditionIsAProblemWithItsFix) {
  using Break = std::function<void(StationFixture&)>;
  struct Case {
    const char* name;
    Break breakIt;
    // LOCK and HOME stand for the fixture's lock phrases file and working folder, whose paths are
    // known only once the fixture exists. The loop below fills them in before comparing.
    std::string line;  // the whole PROBLEM line expected first
    // Rows that leave this out expect exactly one problem, which also shows that the damage does
    // not spill over into unrelated checks.
    size_t count = 1;  // how many problems in all
  } cases[] = {
      {"capability removed", [](StationFixture& s) { shell("setcap -r '" + s.file(kWindowProgram) + "'"); },
       "PROBLEM  /usr/bin/batchline lacks cap_sys_rawio (no file capabilities); "
       "fix: sudo setcap cap_sys_rawio+ep /usr/bin/batchline"},
      {"capability not effective",
       [](StationFixture& s) { shell("setcap cap_sys_rawio+p '" + s.file(kCliProgram) + "'"); },
       "PROBLEM  /usr/bin/batchline-cli lacks cap_sys_rawio (cap_sys_rawio permitted but not effective); "
       "fix: sudo setcap cap_sys_rawio+ep /usr/bin/batchline-cli"},
      {"other capabilities only",
       [](StationFixture& s) { shell("setcap cap_net_raw+ep '" + s.file(kCliProgram) + "'"); },
       "PROBLEM  /usr/bin/batchline-cli lacks cap_sys_rawio (capabilities without cap_sys_rawio); "
       "fix: sudo setcap cap_sys_rawio+ep /usr/bin/batchline-cli"},
      {"not in the group",
       [](StationFixture& s) {
         // The group keeps its id but lists another member, so it still exists and the problem is
         // the membership, not a missing group.
         s.write("/etc/group", "batchline:x:" + std::to_string(s.groupId()) + ":someone\n");
         // This replaces the login's whole group list. On its own, with the account still listed
         // in the group file, it gives the message of the next row instead, so this row needs both
         // changes.
         s.inputs.account.processGroups = {100};
       },
       "PROBLEM  account operator is not in group batchline; fix: sudo usermod -aG batchline operator, then log "
       "in again"},
      {"added but not logged in again", [](StationFixture& s) { s.inputs.account.processGroups = {100}; },
       "PROBLEM  account operator is in group batchline but this login is not yet; fix: log out and in again"},
      {"no such group", [](StationFixture& s) { s.write("/etc/group", "users:x:100:\n"); },
       "PROBLEM  group batchline does not exist; fix: sudo addgroup --system batchline"},
      {"in group disk", [](StationFixture& s) { s.inputs.account.processGroups.push_back(6); },
       "PROBLEM  account operator is in group disk, which can write every disk; fix: sudo gpasswd -d operator "
       "disk, then log in again"},
      {"root", [](StationFixture& s) { s.inputs.account.uid = 0; },
       "PROBLEM  running as root, which can write every disk of this station; fix: run Batchline as an operator "
       "account in group batchline",
       2},  // root is also not the account the lock phrases belong to
      {"no ids",
       [](StationFixture& s) {
         // The ids are cleared in the settings handed to the check. The total of 7 is one problem
         // for the ids, one for the rule file and five for the nodes.
         s.inputs.settings.usbIds.clear();
         std::filesystem::remove(s.file("/etc/udev/rules.d/70-batchline.rules"));
       },
       "PROBLEM  no bridge USB ids in /etc/batchline/station.conf; fix: sudo batchline-cli station set-usb-ids "
       "VID:PID ...",
       // The rule is missing too, and without ids the bridge's five nodes open to the group are no bridge's.
       7},
      {"rule missing",
       [](StationFixture& s) { std::filesystem::remove(s.file("/etc/udev/rules.d/70-batchline.rules")); },
       "PROBLEM  rule file /etc/udev/rules.d/70-batchline.rules is missing; fix: sudo batchline-cli station "
       "set-usb-ids 1d6b:5530"},
      {"udevd not running", [](StationFixture& s) { std::filesystem::remove_all(s.file("/proc/412")); },
       "PROBLEM  udev is not running; fix: sudo systemctl start systemd-udevd"},
      {"no udev control socket", [](StationFixture& s) { std::filesystem::remove(s.file("/run/udev/control")); },
       "PROBLEM  udev is not running; fix: sudo systemctl start systemd-udevd"},
      {"udisksd not running", [](StationFixture& s) { std::filesystem::remove_all(s.file("/proc/413")); },
       "PROBLEM  udisks2 is not running (formatting as an ordinary account needs it); fix: sudo apt install "
       "udisks2 polkitd && sudo systemctl start udisks2"},
      {"udisks2 not installed",
       [](StationFixture& s) {
         // This alone is the row above, with one problem. The tool removed below adds the second,
         // while the first line and its fix stay the same.
         std::filesystem::remove_all(s.file("/proc/413"));
         std::filesystem::remove_all(s.file("/run/udisks2"));
         std::filesystem::remove(s.file("/usr/bin/udisksctl"));
       },
       "PROBLEM  udisks2 is not running (formatting as an ordinary account needs it); fix: sudo apt install "
       "udisks2 polkitd && sudo systemctl start udisks2",
       2},  // and its tool is missing
      {"bridge node closed", [](StationFixture& s) { ::chmod(s.node("sdb1").c_str(), 0640); },
       "PROBLEM  bridge node /dev/sdb1 (1d6b:5530) is not read-write for group batchline; fix: sudo udevadm "
       "control --reload-rules && sudo udevadm trigger --action=change --subsystem-match=scsi_generic "
       "--subsystem-match=block"},
      {"bridge node missing", [](StationFixture& s) { std::filesystem::remove(s.node("sg3")); },
       "PROBLEM  bridge node /dev/sg3 is missing; fix: sudo udevadm control --reload-rules && sudo udevadm "
       "trigger --action=change --subsystem-match=scsi_generic --subsystem-match=block"},
      {"the stick open to the group", [](StationFixture& s) { ::chmod(s.node("sg4").c_str(), 0660); },
       "PROBLEM  /dev/sg4 (USB id abcd:1234) is open to group batchline but is no bridge; fix: sudo chgrp disk "
       "/dev/sg4, and remove the rule that gave it to the group"},
      {"the system disk readable by the group", [](StationFixture& s) { ::chmod(s.node("sda2").c_str(), 0640); },
       "PROBLEM  /dev/sda2 (not a bridge) is open to group batchline but is no bridge; fix: sudo chgrp disk "
       "/dev/sda2, and remove the rule that gave it to the group"},
      {"a tool missing", [](StationFixture& s) { std::filesystem::remove(s.file("/usr/sbin/mkfs.exfat")); },
       "PROBLEM  formatting tools missing: /usr/sbin/mkfs.exfat; fix: sudo apt install exfatprogs"},
      {"a tool not executable", [](StationFixture& s) { ::chmod(s.file("/usr/sbin/sfdisk").c_str(), 0644); },
       "PROBLEM  formatting tools missing: /usr/sbin/sfdisk; fix: sudo apt install fdisk"},
      {"lock phrases readable by others", [](StationFixture& s) { ::chmod(s.inputs.lockPhrasesFile.c_str(), 0644); },
       "PROBLEM  UI lock phrases LOCK have mode 0644, not 0600; fix: chmod 600 LOCK"},
      {"lock phrases of another account", [](StationFixture& s) { s.inputs.account.uid += 1; },
       "PROBLEM  UI lock phrases LOCK belong to another account; fix: sudo chown operator LOCK"},
      {"lock phrases missing", [](StationFixture& s) { std::filesystem::remove(s.inputs.lockPhrasesFile); },
       "PROBLEM  UI lock phrases LOCK are missing; fix: /usr/share/batchline/install-lock-phrases.sh"},
      {"working folder gone", [](StationFixture& s) { s.inputs.workingFolder += "/gone"; },
       "PROBLEM  working folder HOME/gone is not writable; fix: sudo chown operator HOME/gone (or start "
       "Batchline in a folder of the account)"},
  };
  for (const Case& c : cases) {
    // A new station for every row, so no damage carries over and the rows can stand in any order.
    StationFixture station;
    if (!station.capabilitiesSet()) GTEST_SKIP() << "this process cannot set file capabilities";
    // Both paths are copied before the damage because a row may change the inputs. The last row
    // appends /gone to the working folder; read afterwards, HOME/gone would turn into a path
    // ending in /gone/gone.
    const std::string home = station.inputs.workingFolder;
    const std::string lock = station.inputs.lockPhrasesFile;
    c.breakIt(station);
    std::string expected = c.line;
    // The first element spells out the pair type so that the bare braces of the second can be
    // converted to it.
    for (auto [word, value] : {std::pair<std::string, std::string>{"LOCK", lock}, {"HOME", home}}) {
      // Replaces every occurrence, since a line can name the path in both the finding and the fix,
      // as "chmod 600 LOCK" does. Each search starts from the front again, so a value must not
      // contain the word it replaces or the loop would not end.
      for (size_t at; (at = expected.find(word)) != std::string::npos;) expected.replace(at, word.size(), value);
    }
    const std::vector<Finding> findings = checkStation(station.inputs);
    EXPECT_FALSE(allOk(findings)) << c.name;
    std::vector<std::string> problems;
    // Keeps only the lines that open a problem. OK lines and indented detail lines drop out, so a
    // problem counts once however many lines it prints.
    for (const std::string& line : allLines(findings))
      if (line.rfind("PROBLEM", 0) == 0) problems.push_back(line);
    EXPECT_EQ(problems.size(), c.count) << c.name << "\n" << joined(problems);
    // A wrong count above does not stop the test, so the list may be empty here, and front() on an
    // empty vector is undefined.
    EXPECT_EQ(problems.empty() ? "" : problems.front(), expected) << c.name;
  }
}

// The file on disk shares one line with the expected one. The details must show the other lines in
// order and leave the shared line out.
TEST(StationCheck, AHandEditedRuleIsADifferenceShownLineByLine) {
  StationFixture station;
  if (!station.capabilitiesSet()) GTEST_SKIP() << "this process cannot set file capabilities";
  // Must equal the generated line character for character, or it would turn up in the details as a
  // difference.
  const std::string generic =
      "SUBSYSTEM==\"scsi_generic\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"5530\", "
      "GROUP=\"batchline\", MODE=\"0660\"";
  const std::string block =
      "SUBSYSTEM==\"block\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"5530\", "
      "GROUP=\"batchline\", MODE=\"0660\"";
  // Three lines, of which only the generic rule is expected. The details take away two and add
  // four, which gives the five lines of the expected file: 3 - 2 + 4.
  station.write("/etc/udev/rules.d/70-batchline.rules",
                "# mine\n" + generic + "\nSUBSYSTEM==\"block\", GROUP=\"batchline\", MODE=\"0666\"\n");
  const std::vector<std::string> lines = allLines(checkStation(station.inputs));
  const std::string text = joined(lines);
  const std::string expected =
      "PROBLEM  rule file /etc/udev/rules.d/70-batchline.rules differs from the one the ids give (- in the file, + "
      "expected); fix: sudo batchline-cli station set-usb-ids 1d6b:5530\n";
  const size_t at = text.find(expected);
  // Has to stop the test on failure, because the offset computed next means nothing when the line
  // was not found.
  ASSERT_NE(at, std::string::npos) << text;
  const std::string details = text.substr(at + expected.size());
  // The details end where the next OK line begins. If none followed, find would return npos and
  // the whole rest would be compared.
  EXPECT_EQ(details.substr(0, details.find("OK ")),
            "         - # mine\n"
            "         + # Written by `batchline-cli station set-usb-ids` from /etc/batchline/station.conf;\n"
            "         + # run it again instead of editing this file.\n"
            "         + # The SCSI generic and block nodes of the bridges, for the operators' group.\n"
            "         - SUBSYSTEM==\"block\", GROUP=\"batchline\", MODE=\"0666\"\n"
            "         + " + block + "\n");
}

}  // namespace
}  // namespace station
