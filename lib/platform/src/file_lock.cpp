#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

// True when `fd` is still the file `path` names: a writer that replaced
// the file while we waited leaves us holding the lock of the old one.
bool stillNamed(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

FileLock::~FileLock() { unlock(); }

void FileLock::unlock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool FileLock::lock(const std::string& path, int waitMs, std::string* error) {
  unlock();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = path + ": cannot open to lock it: " + std::strerror(errno);
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (stillNamed(fd, path)) {
        fd_ = fd;
        return true;
      }
      ::close(fd);  // replaced meanwhile: lock the new file
      continue;
    }
    const int code = errno;
    ::close(fd);
    if (code != EWOULDBLOCK && code != EINTR) {
      if (error) *error = path + ": cannot lock: " + std::strerror(code);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (error)
        *error = path + ": locked by another process; waited " + std::to_string(waitMs / 1000.0).substr(0, 4) + " s";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platform
