/*
 * Writes a volume's cached data to the medium and unmounts volumes that this program mounted.
 * release() takes the mount out of the shared ledger, runs the matching unmount tool, and puts the
 * entry back if that fails, so the caller can try again.
 */
#include "linux_volume_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "errno_map.h"
#include "platform/win_error.h"
#include "tool_runner.h"

namespace platform::linuxbackend {
namespace {

// A mount can be busy for a moment after the last file was closed (a
// process forked meanwhile still holding a copy of a folder's descriptor
// until it runs its program); a real holder stays busy across the tries.
constexpr int kUnmountTries = 10;
// Ten tries mean at most nine pauses, 2.7 seconds in all, besides the time the tool itself takes.
constexpr auto kUnmountPause = std::chrono::milliseconds(300);

bool saysBusy(const ToolRun& run) { return run.output.find("busy") != std::string::npos; }

}  // namespace

int32_t LinuxVolumeControl::flush(const std::string& mountPoint, std::string* error) {
  // O_NOFOLLOW with O_DIRECTORY refuses a symbolic link in the last path component, so the sync
  // cannot land on another file system that way.
  const int fd = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (::syncfs(fd) != 0) err = errno;
    ::close(fd);
  }
  if (err == 0) return 0;
  *error = mountPoint + ": writing the volume's data to the medium failed: " +
           std::error_code(err, std::generic_category()).message();
  return errorFromErrno(err, ErrnoSource::Request);
}

int32_t LinuxVolumeControl::release(const std::string& mountPoint, bool* unmounted, std::string* error) {
  *unmounted = false;
  OwnMount mount;
  // Taking the entry first lets only one of two simultaneous calls unmount. A mount that is not
  // ours is no error: the result is 0 with `unmounted` false.
  if (!ledger_.take(mountPoint, &mount)) return 0;
  ToolRun run;
  const std::string& tool = mount.viaUdisks ? system_.tools.udisksctl : system_.tools.umount;
  const std::vector<std::string> args =
      mount.viaUdisks ? std::vector<std::string>{"unmount", "--no-user-interaction", "--block-device", mount.partition}
                      : std::vector<std::string>{mountPoint};
  int32_t started = runTool(tool, args, "", system_.toolTimeoutSeconds, &run);
  // Only a "busy" answer is worth repeating; a tool that cannot run or fails otherwise ends the
  // loop at once.
  for (int tried = 1; started == 0 && run.exitStatus != 0 && saysBusy(run) && tried < kUnmountTries; ++tried) {
    std::this_thread::sleep_for(kUnmountPause);
    run = ToolRun();
    started = runTool(tool, args, "", system_.toolTimeoutSeconds, &run);
  }
  if (started != 0 || run.exitStatus != 0) {
    ledger_.restore(mountPoint, mount);
    // Only the first line of the tool's output goes into the message.
    const std::string said = run.output.substr(0, run.output.find('\n'));
    *error = mountPoint + ": unmount failed (" + tool +
             (started != 0 ? " cannot be run" : " exit status " + std::to_string(run.exitStatus)) +
             (said.empty() ? "" : ": " + said) + ")";
    return started != 0 ? started : kErrorBusy;
  }
  *unmounted = true;
  return 0;
}

}  // namespace platform::linuxbackend
