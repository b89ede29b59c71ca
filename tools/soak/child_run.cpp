/*
 * Forks a child that runs the CLI's code in a folder of its own with its output in files there,
 * while the parent polls for its end. The pid from startCli goes to waitChild, which reaps the
 * child and sorts its end into exit status, signal or time-out.
 */
#include "child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "runner.h"

namespace soak {

pid_t startCli(const std::vector<std::string>& args, const std::string& folder, const std::string& name) {
  // Text still buffered here would be copied into the child by the fork and could come out twice.
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(folder.c_str()) != 0) ::_exit(125);
  std::ofstream out(name + "out.txt");
  std::ofstream err(name + "err.txt");
  // The libraries' diagnostic lines go to the process's own stderr.
  const int log = ::open((name + "log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log >= 0) ::dup2(log, 2);
  std::vector<std::string> argv{"batchline-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int code = cli::runCli(argv, out, err);
  out.flush();
  err.flush();
  // No static destructors: the run is over and its state saved.
  ::_exit(code);
}

ChildResult waitChild(pid_t pid, double seconds) {
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // A killed child reports SIGKILL along with timedOut; one that ended just before the kill
    // keeps its own exit status beside timedOut.
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace soak
