/*
 * Runs one program until it closes its output or the time is up, with standard output and error
 * collected in one string. The parent writes the input and closes that pipe, then reads under the
 * deadline, and finally reaps the child. The return value tells whether the run worked; the tool's
 * own verdict is in run->exitStatus.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/win_error.h"

namespace platform::linuxbackend {
namespace {

void closeBoth(int fds[2]) {
  if (fds[0] >= 0) ::close(fds[0]);
  if (fds[1] >= 0) ::close(fds[1]);
}

}  // namespace

int32_t runTool(const std::string& path, const std::vector<std::string>& args, const std::string& input,
                int timeoutSeconds, ToolRun* run) {
  *run = ToolRun();
  // Checked before the fork, so a missing tool is reported as such and not as exit status 127 from
  // the child.
  if (path.empty() || path[0] != '/' || ::access(path.c_str(), X_OK) != 0) return kErrorFileNotFound;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Tools see a fixed, minimal environment: nothing of ours leaks into them.
  const char* envp[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", nullptr};

  // -1 marks an end that was not opened, so closeBoth can clean up after either pipe2 fails.
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // With O_CLOEXEC the child keeps only its dup2 copies after execve. Otherwise it would hold the
  // write end of its own input and never see end of file.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    closeBoth(in);
    closeBoth(out);
    return kErrorGenFailure;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    closeBoth(in);
    closeBoth(out);
    return kErrorGenFailure;
  }
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execve(path.c_str(), argv.data(), const_cast<char* const*>(envp));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Input is small (a partition script of fixed text); write it, then EOF.
  ::signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
    // A tool that stops reading early ends the writing, but its output and exit status are still
    // collected.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(in[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool timedOut = false;
  char buffer[4096];
  for (;;) {
    // Recomputed each round, so a tool that keeps printing cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    // After a poll timeout the deadline check at the top of the loop sets timedOut.
    if (r <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run->output.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  // Must come before waitpid, which would otherwise wait for the tool beyond the deadline.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return kErrorTimeout;
  // A tool ended by a signal leaves exitStatus as ToolRun() set it.
  if (WIFEXITED(status)) run->exitStatus = WEXITSTATUS(status);
  return 0;
}

}  // namespace platform::linuxbackend
