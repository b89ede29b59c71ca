/*
 * Builds a complete station in temporary folders for the station checks to look at. The
 * constructor first fills the paths, the USB ids and the account, because the group file and the
 * udev rule written afterwards are made from those same values. Files below the root go through
 * write(), while device nodes are plain files whose modes alone tell an operators' device from any
 * other. shell() runs setcap on the two programs, and its exit status decides what
 * capabilitiesSet() answers.
 */
#include "station_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "station/udev_rule.h"

namespace station {
namespace fs = std::filesystem;

// Gives -1 when the shell did not exit normally, for example when a signal ended it, so callers
// can simply compare with 0.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Creates the parent folders first, since an ofstream makes a file but no folder. An existing file
// is replaced whole, which lets a test overwrite what the constructor wrote.
void StationFixture::write(const std::string& absolute, const std::string& text) const {
  fs::create_directories(fs::path(file(absolute)).parent_path());
  std::ofstream(file(absolute)) << text;
}

StationFixture::StationFixture() : inputs() {
  // The operators' group is this process's own group, so that the test
  // may give files to it without privileges.
  gid_ = ::getegid();
  inputs.paths = StationPaths(root_.path());
  inputs.paths.machine = machine.tree.paths();
  inputs.settings.usbIds = {"1d6b:5530"};
  inputs.account.name = "operator";
  // As root the account takes uid 1000, the one /etc/passwd below gives "operator".
  inputs.account.uid = ::geteuid() == 0 ? 1000 : ::geteuid();
  inputs.account.processGroups = {gid_, 100};
  write("/etc/group", "root:x:0:\ndisk:x:6:\nusers:x:100:operator\nbatchline:x:" + std::to_string(gid_) +
                          ":someone,operator\n");
  write("/etc/passwd", "root:x:0:0:root:/root:/bin/sh\noperator:x:1000:100::/home/operator:/bin/sh\n");
  write("/etc/udev/rules.d/70-batchline.rules", udevRuleText(inputs.settings.usbIds, "batchline"));
  write("/run/udev/control", "");
  write("/proc/1/comm", "init\n");
  write("/proc/412/comm", "systemd-udevd\n");
  write("/proc/413/comm", "udisksd\n");
  fs::create_directories(file("/run/udisks2"));
  write("/proc/self/comm", "batchline-cli\n");
  for (const char* tool : {"/usr/sbin/wipefs", "/usr/sbin/sfdisk", "/usr/sbin/blockdev", "/usr/bin/udevadm",
                           "/usr/sbin/mkfs.exfat", "/usr/sbin/mkfs.ntfs", "/usr/sbin/mkfs.fat", "/usr/bin/mount",
                           "/usr/bin/umount", "/usr/bin/udisksctl", "/usr/bin/busctl"}) {
    write(tool, "#!/bin/sh\n");
    ::chmod(file(tool).c_str(), 0755);
  }
  capabilitiesSet_ = true;
  for (const char* program : {kWindowProgram, kCliProgram}) {
    write(program, "");
    ::chmod(file(program).c_str(), 0755);
    // Comes after the write and the chmod, because writing to a file drops its capabilities. Once
    // one setcap fails, && skips the next.
    capabilitiesSet_ = capabilitiesSet_ &&
                       shell("setcap cap_sys_rawio+ep '" + file(program) + "' 2>/dev/null") == 0;
  }
  // Device nodes: the bridge's for the group, every other disk's not.
  fs::create_directories(machine.dev);
  for (const char* name : {"sg2", "sdb", "sdb1", "sg3", "sr0"}) {
    std::ofstream(node(name)) << "";
    ::chmod(node(name).c_str(), 0660);
  }
  for (const char* name : {"sg0", "sda", "sda1", "sda2", "sda3", "dm-0", "sg4", "sdc"}) {
    std::ofstream(node(name)) << "";
    ::chmod(node(name).c_str(), 0600);
  }
  // The UI lock phrases and the working folder are the account's.
  inputs.lockPhrasesFile = home_.file("ui_lock_phrases");
  std::ofstream(inputs.lockPhrasesFile) << "key=a\niv=b\n";
  ::chmod(inputs.lockPhrasesFile.c_str(), 0600);
  // With mode 0600 only the owner can read the file, so root has to give it to the account.
  if (::geteuid() == 0) ::chown(inputs.lockPhrasesFile.c_str(), inputs.account.uid, gid_);
  inputs.workingFolder = home_.path();
}

}  // namespace station
