// The lock stations take on a shared file: another process's lock makes
// the wait end with a line naming the file, a released one is taken, and
// a writer replacing the file does not leave the waiter on the old one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "scratch_folder.h"

namespace {

// A child process that holds the lock on `path` for `holdMs`, then exits.
pid_t holdInChild(const std::string& path, int holdMs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::FileLock lock;
    const bool ok = lock.lock(path, 1000, nullptr);
    (void)!::write(ready[1], ok ? "y" : "n", 1);
    ::usleep(holdMs * 1000);
    ::_exit(0);
  }
  char c = 0;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return c == 'y' ? pid : -1;
}

TEST(FileLock, AnotherProcessesLockEndsTheWaitNamingTheFile) {
  ScratchFolder dir;
  const std::string path = dir.write("line.cfg", "SERIAL = \"SN+1\"\n");
  const pid_t holder = holdInChild(path, 2000);
  ASSERT_GT(holder, 0);
  platform::FileLock lock;
  std::string error;
  EXPECT_FALSE(lock.lock(path, 100, &error));
  EXPECT_EQ(error, path + ": locked by another process; waited 0.10 s");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock.lock(path, 1000, &error)) << error;
}

TEST(FileLock, AMissingFileIsNamed) {
  ScratchFolder dir;
  platform::FileLock lock;
  std::string error;
  EXPECT_FALSE(lock.lock(dir.file("none.cfg"), 100, &error));
  EXPECT_EQ(error.rfind(dir.file("none.cfg") + ": cannot open to lock it: ", 0), 0u) << error;
}

TEST(FileLock, AWaiterEndsOnTheFileThatReplacedTheOne) {
  ScratchFolder dir;
  const std::string path = dir.write("line.cfg", "old\n");
  platform::FileLock first;
  ASSERT_TRUE(first.lock(path, 0, nullptr));
  bool second = false;
  platform::FileLock waiter;
  std::thread t([&] { second = waiter.lock(path, 5000, nullptr); });
  ::usleep(50 * 1000);
  ASSERT_TRUE(platform::replaceFileAtomically(path, "new\n", nullptr));
  first.unlock();
  t.join();
  ASSERT_TRUE(second);
  // A third taker must now wait for the waiter: it holds the new file.
  platform::FileLock third;
  EXPECT_FALSE(third.lock(path, 50, nullptr));
}

}  // namespace
