// An exclusive lock on a file that other processes take too: the serial
// number a configuration file holds is read, advanced and written back
// under it, so two stations sharing one file never hand out the same
// serial. The lock stays with the file a path names even when a writer
// replaces that file (atomic replacement renames a new file over it).
#pragma once

#include <string>

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits up to `waitMs` for the lock on the file at `path` (the file a
  // symbolic link names). False, with one line naming the file in *error,
  // when the file cannot be opened or another process keeps the lock.
  [[nodiscard]] bool lock(const std::string& path, int waitMs, std::string* error);
  void unlock();

 private:
  int fd_ = -1;
};

}  // namespace platform
