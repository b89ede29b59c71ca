// The formatter's tools are where it runs them from, the UI lock phrases
// are the account's own, and the working folder takes new files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/station_devices.h"
#include "station/station_check.h"

namespace station {
namespace {

// The mask drops the file type bits: 0100644 prints as "0644". Four digits and the terminator fit
// the buffer.
std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// Collects all missing tools into one finding, so that a single apt command fixes them. Each
// package name is added with a leading space and so joins directly onto "apt install".
Finding toolsFinding(const CheckInputs& in) {
  std::string missing, packages;
  for (const platform::FormatterTool& tool : platform::formatterTools()) {
    if (::access(in.paths.at(tool.path).c_str(), X_OK) == 0) continue;
    missing += (missing.empty() ? "" : " ") + tool.path;
    if (packages.find(tool.package) == std::string::npos) packages += " " + tool.package;
  }
  if (missing.empty()) return {true, "formatting tools present", {}};
  return {false, "formatting tools missing: " + missing, "sudo apt install" + packages};
}

// Tests existence, then owner, then mode, and reports the first that fails. The owner comes before
// the mode because an ordinary account can chmod only its own files.
Finding lockPhrasesFinding(const CheckInputs& in) {
  const std::string& file = in.lockPhrasesFile;
  struct stat info;
  if (::stat(file.c_str(), &info) != 0)
    return {false, "UI lock phrases " + file + " are missing", "/usr/share/batchline/install-lock-phrases.sh"};
  if (info.st_uid != in.account.uid)
    return {false, "UI lock phrases " + file + " belong to another account",
            "sudo chown " + in.account.name + " " + file};
  // The mode must match exactly: 0640 is refused for the group's read bit, and 0400 because the
  // owner's write bit is absent.
  if ((info.st_mode & 0777) != 0600)
    return {false, "UI lock phrases " + file + " have mode " + octal(info.st_mode) + ", not 0600",
            "chmod 600 " + file};
  return {true, "UI lock phrases " + file + " are the account's, mode 0600", {}};
}

// A real file made and removed: access() misses read-only mounts and
// full file systems.
Finding workingFolderFinding(const CheckInputs& in) {
  const std::string& folder = in.workingFolder;
  // mkstemp writes the chosen name over the X's, so the string must be modifiable, and unlink then
  // finds the real name in it. The random part keeps the probe from colliding with an existing
  // file.
  std::string probe = folder + "/.batchline-check-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0)
    return {false, "working folder " + folder + " is not writable",
            "sudo chown " + in.account.name + " " + folder + " (or start Batchline in a folder of the account)"};
  ::close(fd);
  ::unlink(probe.c_str());
  return {true, "working folder " + folder + " is writable", {}};
}

}  // namespace

// A braced list is evaluated left to right, so the findings keep this order.
std::vector<Finding> checkFiles(const CheckInputs& in) {
  return {toolsFinding(in), lockPhrasesFinding(in), workingFolderFinding(in)};
}

}  // namespace station
