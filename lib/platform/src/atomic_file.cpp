#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0644;

bool failWith(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
  return false;
}

bool writeAll(int fd, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; a failure here does not undo the
// replacement, so it is not reported.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The file a symbolic link names, so that the link (to a configuration
// file several stations share, say) stays a link and the file it names is
// the one replaced. A path that is no link, or a dangling one, stays as it is.
std::string linkTargetOf(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

constexpr char kTempInfix[] = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // what mkostemp puts in place of XXXXXX

// "." + the file's name + ".tmp-" + six letters or digits: a temporary of a
// replacement of that file, and nothing else.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + kTempInfix;
  if (entry.size() != prefix.size() + kTempSuffixLength || entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporaries that replacements of `name` in `folder` left
// behind when their process was killed. A writer holds the lock of its
// temporary as long as it lives, so one that can be locked has no writer;
// a writer that has not locked its file yet notices the removal and takes
// a new one (createLockedTemporary).
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryOf(entry->d_name, name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// A new temporary from `pattern` (its XXXXXX replaced), locked for as long
// as the descriptor is open; -1 with errno on failure.
int createLockedTemporary(const std::string& pattern, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      *name = tempName.data();
      return fd;
    }
    // Removed as stale before we locked it: take another one.
    const int code = errno;
    ::close(fd);
    errno = code;
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

bool replaceFileAtomically(const std::string& givenPath, std::string_view content,
                           std::string* error) {
  const std::string path = linkTargetOf(givenPath);
  const std::string folder = folderOf(path);
  // Hidden and without the file's extension, so that file lists filtered by
  // extension never show a temporary file a killed process left behind;
  // the next replacement removes those.
  removeStaleTemporaries(folder, nameOf(path));
  const std::string pattern = folder + "/." + nameOf(path) + kTempInfix + "XXXXXX";
  std::string tempName;
  const int fd = createLockedTemporary(pattern, &tempName);
  if (fd < 0) return failWith(error, "cannot create a temporary file in " + folder, errno);
  // The lock belongs to the open file, not to one descriptor: a second one
  // keeps it held after the first is closed (for its error), until renamed.
  const int lockHolder = ::dup(fd);

  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : kNewFileMode;
  bool ok = lockHolder >= 0 && ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  int code = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(tempName.c_str(), path.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) ::unlink(tempName.c_str());
  if (lockHolder >= 0) ::close(lockHolder);
  if (!ok) return failWith(error, "cannot write " + path, code);
  syncFolder(folder);
  return true;
}

}  // namespace platform
