// Copying a folder of files onto a mounted volume, and making what was
// written last. No link is ever followed on either side: every path is
// resolved one name at a time below an open folder, so nothing outside the
// source folder is read and nothing outside the volume is written, even
// when links appear while the copy runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
  enum class Kind { Folder, File, Link, Special };
  std::string relative;  // below the listed folder, '/'-separated
  Kind kind = Kind::File;
};

// "folder", "file", "symbolic link", "FIFO, socket or device".
const char* folderEntryKindName(FolderEntry::Kind kind);

// Everything below `folder`, parents before their children, names in byte
// order. Links and special files are listed with their kind and never
// entered. 0, or an error code with *error naming the folder or entry that
// cannot be read (a subfolder the program may not read is an error, never
// left out).
[[nodiscard]] int32_t listFolderTree(const std::string& folder, std::vector<FolderEntry>* entries,
                                     std::string* error);

class VolumeControl;

// Writes the entries of one source folder below one volume's root. Errors
// name the source and the target path.
class VolumeTreeWriter {
 public:
  // `volumes` (may be null) hears of every write to the volume, so that a
  // host that plays the system's write-back can follow it.
  explicit VolumeTreeWriter(VolumeControl* volumes = nullptr) : volumes_(volumes) {}
  ~VolumeTreeWriter();
  VolumeTreeWriter(const VolumeTreeWriter&) = delete;
  VolumeTreeWriter& operator=(const VolumeTreeWriter&) = delete;

  // Opens both roots. 0 or an error code with *error.
  [[nodiscard]] int32_t open(const std::string& sourceRoot, const std::string& targetRoot, std::string* error);
  // Creates the folder `relative` below the target root (missing parents
  // too). A link in the way on the volume is replaced by the folder; the
  // place it pointed to is not touched.
  [[nodiscard]] int32_t makeFolder(const std::string& relative, std::string* error);
  // Copies the regular file `relative` and writes it through to the medium.
  // A file or link in its way on the volume is replaced; a folder is not.
  // A source that is not a regular file any more (a link, a FIFO) fails.
  [[nodiscard]] int32_t copyFile(const std::string& relative, std::string* error);
  // Writes the target folders' entries through to the medium (the root
  // and every folder written to).
  [[nodiscard]] int32_t flushFolders(std::string* error);

 private:
  int32_t targetFolder(const std::string& relative, bool create, int* fd, std::string* error);
  std::string sourceText(const std::string& relative) const;
  std::string targetText(const std::string& relative) const;

  VolumeControl* volumes_;
  int sourceRoot_ = -1;
  int targetRoot_ = -1;
  std::string sourcePath_;
  std::string targetPath_;
  std::vector<std::string> written_;  // target folders that received entries
};

// The volume side of the OS layer: flushing a mounted file system and
// unmounting the volumes the program mounted itself.
class VolumeControl {
 public:
  virtual ~VolumeControl() = default;
  // Writes everything the system holds for the file system mounted at
  // `mountPoint` to the medium. 0, or an error code with *error naming it.
  [[nodiscard]] virtual int32_t flush(const std::string& mountPoint, std::string* error) = 0;
  // Unmounts the volume at `mountPoint` when this program mounted it (by a
  // format); a volume mounted by anyone else stays. *unmounted says which.
  // 0, or an error code with *error naming the mount point.
  [[nodiscard]] virtual int32_t release(const std::string& mountPoint, bool* unmounted, std::string* error) = 0;
  // The program wrote `bytes` more to a file on the volume at `mountPoint`.
  // A real system writes its cache back by itself: nothing to do. The
  // simulated bench starts moving them over the bridge's USB links, and
  // returns only once it holds no more than its limit of unwritten data.
  virtual void wrote(const std::string& mountPoint, uint64_t bytes) {
    (void)mountPoint;
    (void)bytes;
  }
  // A file on the volume was synced: returns once what was written to the
  // volume is on the medium (a real system's fsync has seen to it).
  virtual void synced(const std::string& mountPoint) { (void)mountPoint; }
};

}  // namespace platform
