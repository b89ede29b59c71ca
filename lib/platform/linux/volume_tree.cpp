// Folder listing and copying with *at() calls: each name is opened below
// an open folder with O_NOFOLLOW, so a link (present from the start or
// swapped in later) is never followed. Shared by both backends: the
// simulated bench's volumes are real folders too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>

#include "errno_map.h"
#include "platform/volume_files.h"
#include "platform/win_error.h"

namespace platform {
namespace {

using linuxbackend::ErrnoSource;
using linuxbackend::errorFromErrno;

// O_NOFOLLOW guards only the last component of a path, which is why the functions below open one
// name at a time relative to a folder already open.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string reason(int err) {
  if (err == ELOOP) return "it is a symbolic link";
  return std::error_code(err, std::generic_category()).message();
}

// Writes the message and returns the error code for the same errno value, so callers can report
// and return in one statement.
int32_t failure(int err, const std::string& what, std::string* error) {
  *error = what + ": " + reason(err);
  return errorFromErrno(err, ErrnoSource::Request);
}

// Owns one descriptor and closes it on every way out of a function; -1 means it holds none.
// Copying is disabled because two owners would close the same number twice, perhaps after it had
// been reused for another file.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The old descriptor is closed first, so never pass the one already held.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Empty parts are dropped: "a//b/" gives "a" and "b", and "" or "/" gives no names at all.
std::vector<std::string> splitPath(const std::string& relative) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= relative.size()) {
    // find() returns npos after the last slash; min() turns that into the end of the text, and the
    // next start then lies past it and ends the loop.
    const size_t end = std::min(relative.find('/', start), relative.size());
    if (end > start) names.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string joined(const std::string& root, const std::string& relative) {
  return relative.empty() ? root : root + "/" + relative;
}

// Link is only seen when the mode was read without following links, as walk() does with
// AT_SYMLINK_NOFOLLOW.
FolderEntry::Kind kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return FolderEntry::Kind::Folder;
  if (S_ISREG(mode)) return FolderEntry::Kind::File;
  if (S_ISLNK(mode)) return FolderEntry::Kind::Link;
  return FolderEntry::Kind::Special;
}

// Lists the folder open at `fd` (consumed) and everything below it.
int32_t walk(int fd, const std::string& root, const std::string& prefix, std::vector<FolderEntry>* entries,
             std::string* error) {
  // On success the stream owns `fd` and closedir() closes it; on failure it is still ours to
  // close.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int err = errno;
    ::close(fd);
    return failure(err, joined(root, prefix) + ": cannot read the folder", error);
  }
  std::vector<std::string> names;
  // readdir() returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared before every call because the string work in between may set it.
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  if (errno != 0) {
    const int err = errno;
    ::closedir(dir);
    return failure(err, joined(root, prefix) + ": cannot read the folder", error);
  }
  // Sorted names give a repeatable listing, with each folder directly before its contents: "a",
  // "a/x", "b".
  std::sort(names.begin(), names.end());
  int32_t status = 0;
  for (const std::string& name : names) {
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    struct stat st;
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      status = failure(errno, joined(root, relative) + ": cannot read", error);
      break;
    }
    // Recorded before the folder is opened, so after an error `entries` holds what was found up to
    // and including the one that failed.
    entries->push_back({relative, kindOf(st.st_mode)});
    if (!S_ISDIR(st.st_mode)) continue;
    // Should the folder be replaced by a link since fstatat(), this open fails instead of leaving
    // the tree.
    const int sub = ::openat(::dirfd(dir), name.c_str(), kFolderFlags);
    if (sub < 0) {
      status = failure(errno, joined(root, relative) + ": cannot read the folder", error);
      break;
    }
    // The recursion takes over `sub`. This level's stream stays open meanwhile, so one descriptor
    // is in use per level of depth.
    status = walk(sub, root, relative, entries, error);
    if (status != 0) break;
  }
  ::closedir(dir);
  return status;
}

// Opens the folders named by `names[0..count)` one below the other from
// `root` without following links. The last opened is left in *out.
int openBelow(int root, const std::vector<std::string>& names, size_t count, Fd* out) {
  // Works on a duplicate because `current` closes what it holds at each step, and the caller's
  // root must stay open. With a count of 0 the result is simply another descriptor for the root.
  Fd current(::dup(root));
  if (current.get() < 0) return errno;
  for (size_t i = 0; i < count; ++i) {
    const int next = ::openat(current.get(), names[i].c_str(), kFolderFlags);
    if (next < 0) return errno;
    current.reset(next);
  }
  out->reset(::dup(current.get()));
  return out->get() < 0 ? errno : 0;
}

int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // write() may take less than it was given, so the loop moves on by what was accepted: 4096 of
    // 10000 bytes leaves 5904 for the next round.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Copies from `in` to `out` and writes `out` through to the medium;
// `wrote` hears of each piece written.
int copyData(int in, int out, const std::function<void(uint64_t)>& wrote) {
  // Pieces of at most 1 MiB. A 2.5 MiB file read in full pieces makes three calls to `wrote`, and
  // a fourth read returns 0 and ends the loop.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by trying again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (const int err = writeAll(out, buffer.data(), static_cast<size_t>(n))) return err;
    wrote(static_cast<uint64_t>(n));
  }
  // Written data may still sit in the page cache, and a medium error can first show up here, so
  // the copy counts as done only after this succeeds.
  return ::fsync(out) == 0 ? 0 : errno;
}

}  // namespace

const char* folderEntryKindName(FolderEntry::Kind kind) {
  switch (kind) {
    case FolderEntry::Kind::Folder: return "folder";
    case FolderEntry::Kind::File: return "file";
    case FolderEntry::Kind::Link: return "symbolic link";
    case FolderEntry::Kind::Special: return "FIFO, socket or device";
  }
  return "entry";
}

// Replaces the contents of `entries` with paths relative to `folder`. Links are listed as links
// and never entered.
int32_t listFolderTree(const std::string& folder, std::vector<FolderEntry>* entries, std::string* error) {
  entries->clear();
  // The folder itself is the operator's choice and may be reached by a link.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(errno, folder + ": cannot read the folder", error);
  return walk(fd, folder, "", entries, error);
}

// open() can fail between the two folders, so each descriptor is tested by itself.
VolumeTreeWriter::~VolumeTreeWriter() {
  if (sourceRoot_ >= 0) ::close(sourceRoot_);
  if (targetRoot_ >= 0) ::close(targetRoot_);
}

// Must succeed before any other operation, since they all start from these two descriptors. The
// source root may be reached through a link; the target root is opened with O_NOFOLLOW and may not
// itself be one.
int32_t VolumeTreeWriter::open(const std::string& sourceRoot, const std::string& targetRoot, std::string* error) {
  sourcePath_ = sourceRoot;
  targetPath_ = targetRoot;
  sourceRoot_ = ::open(sourceRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sourceRoot_ < 0) return failure(errno, sourceRoot + ": cannot read the folder", error);
  targetRoot_ = ::open(targetRoot.c_str(), kFolderFlags);
  if (targetRoot_ < 0) return failure(errno, targetRoot + ": cannot open the volume", error);
  // The empty path stands for the target root, so flushFolders() syncs the root even if nothing
  // else was recorded.
  written_.push_back("");
  return 0;
}

std::string VolumeTreeWriter::sourceText(const std::string& relative) const { return joined(sourcePath_, relative); }
std::string VolumeTreeWriter::targetText(const std::string& relative) const { return joined(targetPath_, relative); }

// Opens a folder below the target root and hands the caller a descriptor to close. With `create`,
// missing folders are made and the path is remembered for flushFolders(); without it, a missing
// folder is an error and nothing is recorded. An empty path gives the root.
int32_t VolumeTreeWriter::targetFolder(const std::string& relative, bool create, int* fd, std::string* error) {
  const std::vector<std::string> names = splitPath(relative);
  Fd current(::dup(targetRoot_));
  // The path up to the current name, for messages: "a", then "a/b", then "a/b/c".
  std::string done;
  for (const std::string& name : names) {
    done = done.empty() ? name : done + "/" + name;
    int next = ::openat(current.get(), name.c_str(), kFolderFlags);
    // Only a missing name or something that is not a real folder can be put right here; other
    // errors, such as a denied access, go straight to the failure below.
    if (next < 0 && create && (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)) {
      struct stat st;
      const bool exists = ::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      // A link in the way goes (only the link itself); a file stays and fails.
      if (exists && S_ISLNK(st.st_mode) && ::unlinkat(current.get(), name.c_str(), 0) != 0) {
        return failure(errno, "Create " + targetText(done) + " failed", error);
      }
      // EEXIST is tolerated because someone else may have made the folder in between. The open
      // that follows decides whether what is there now is a real folder.
      if ((!exists || S_ISLNK(st.st_mode)) && ::mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
        return failure(errno, "Create " + targetText(done) + " failed", error);
      }
      next = ::openat(current.get(), name.c_str(), kFolderFlags);
    }
    if (next < 0) return failure(errno, "Create " + targetText(done) + " failed", error);
    current.reset(next);
  }
  // Paths are compared as text and kept once, so many files copied into one folder cost one sync
  // of it.
  if (create && std::find(written_.begin(), written_.end(), relative) == written_.end()) written_.push_back(relative);
  *fd = ::dup(current.get());
  if (*fd < 0) return failure(errno, targetText(relative), error);
  return 0;
}

int32_t VolumeTreeWriter::makeFolder(const std::string& relative, std::string* error) {
  int fd = -1;
  const int32_t status = targetFolder(relative, true, &fd, error);
  if (fd >= 0) ::close(fd);
  // The new folder's own entry lives in its parent.
  const size_t slash = relative.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
  // For "a/b" this adds "a"; for a name without a slash it is the root, which open() has already
  // recorded.
  if (status == 0 && std::find(written_.begin(), written_.end(), parent) == written_.end()) written_.push_back(parent);
  return status;
}

// The source is opened and checked before the volume is touched, so a missing or unsuitable source
// leaves an existing target file in place.
int32_t VolumeTreeWriter::copyFile(const std::string& relative, std::string* error) {
  const std::string what = "Copy " + sourceText(relative) + " -> " + targetText(relative) + " failed";
  const std::vector<std::string> names = splitPath(relative);
  // An empty path or one of slashes only names no file, and names.back() below needs at least one
  // name.
  if (names.empty()) return failure(EINVAL, what, error);
  Fd sourceFolder;
  // Opens all but the last name, so a link anywhere among the source folders makes the copy fail.
  if (const int err = openBelow(sourceRoot_, names, names.size() - 1, &sourceFolder)) {
    return failure(err, what + " (reading " + sourceText(relative) + ")", error);
  }
  // O_NONBLOCK: a FIFO swapped in must not hang the copy.
  Fd in(::openat(sourceFolder.get(), names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return failure(errno, what + " (reading " + sourceText(relative) + ")", error);
  struct stat st;
  // Asks the open descriptor, not the name, so the answer holds for the very file that will be
  // read.
  if (::fstat(in.get(), &st) != 0) return failure(errno, what, error);
  if (!S_ISREG(st.st_mode)) {
    *error = what + ": " + sourceText(relative) + " is not a regular file";
    return kErrorAccessDenied;
  }
  const int flags = ::fcntl(in.get(), F_GETFL);
  // The flag was only needed for the open; the reads that follow should block as usual.
  if (flags >= 0) (void)::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

  const size_t slash = relative.rfind('/');
  int parentFd = -1;
  if (const int32_t s = targetFolder(slash == std::string::npos ? "" : relative.substr(0, slash), true, &parentFd,
                                     error)) {
    return s;
  }
  Fd parent(parentFd);
  const char* name = names.back().c_str();
  struct stat there;
  // A folder is refused, while an old file or link is removed by name, which leaves a link's
  // target untouched. If this call fails for whatever reason, the exclusive create below has the
  // last word.
  if (::fstatat(parent.get(), name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(there.st_mode)) {
      *error = what + ": a folder of that name is on the volume";
      return kErrorAccessDenied;
    }
    if (::unlinkat(parent.get(), name, 0) != 0) return failure(errno, what, error);
  }
  // O_EXCL: whatever appears at that name meanwhile (a link) is not opened.
  Fd out(::openat(parent.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return failure(errno, what, error);
  // Reports progress against the volume's root path; without an observer in `volumes_` the copy
  // runs the same.
  const auto wrote = [this](uint64_t bytes) {
    if (volumes_) volumes_->wrote(targetPath_, bytes);
  };
  if (const int err = copyData(in.get(), out.get(), wrote)) return failure(err, what, error);
  // Reached only after copyData() has synced the file, so the observer is never told of data that
  // failed to reach the medium.
  if (volumes_) volumes_->synced(targetPath_);
  // close() gives the descriptor up whatever it says; a failure is a lost write.
  if (::close(out.release()) != 0) return failure(errno, what, error);
  return 0;
}

// Syncs the recorded folders so that new names last as well as the file data. Call it after the
// last copy; it stops at the first failure.
int32_t VolumeTreeWriter::flushFolders(std::string* error) {
  for (const std::string& relative : written_) {
    int fd = -1;
    // `create` must be false here: creating could append to written_ while this loop iterates over
    // it.
    if (const int32_t s = targetFolder(relative, false, &fd, error)) return s;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0) return failure(err, "Flush " + targetText(relative) + " failed", error);
  }
  return 0;
}

}  // namespace platform
