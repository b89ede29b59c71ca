// A station set up as it should be, in temporary folders: the fixture
// machine's sysfs (a bridge 1d6b:5530 with sg2, sdb, sdb1 and a CD-ROM
// sg3, sr0; a USB stick abcd:1234 sg4, sdc; the SATA system disk sg0,
// sda), its device nodes as files with owners and modes, and below the
// station's root /etc/group, /etc/passwd, the settings file, the rule,
// the two programs with cap_sys_rawio, udev's control socket and process,
// the formatter's tools, the account's lock phrases and working folder.
// Each test then breaks one thing.
#pragma once

#include <string>

#include "station/station_check.h"
#include "station_machine.h"
#include "temp_dir.h"

namespace station {

class StationFixture {
 public:
  StationFixture();

  // Whether this process could give the fixture's programs the capability
  // (it needs CAP_SETFCAP); tests of the whole check skip otherwise.
  bool capabilitiesSet() const { return capabilitiesSet_; }

  CheckInputs inputs;  // the account is "operator" with this process's uid
  platform::linuxbackend::StationMachine machine;
  std::string root() const { return root_.path(); }
  std::string node(const std::string& name) const { return machine.dev + "/" + name; }
  std::string file(const std::string& absolute) const { return root_.path() + absolute; }
  void write(const std::string& absolute, const std::string& text) const;
  uint32_t groupId() const { return gid_; }

 private:
  TempDir root_;
  TempDir home_;
  uint32_t gid_ = 0;
  bool capabilitiesSet_ = false;
};

// Runs `command` with the shell; its exit status.
int shell(const std::string& command);

}  // namespace station
