// The entries of a preload folder that a production run copies: folders
// and regular files below the folder, hidden ones included. Links are
// never followed, neither in the preload folder nor on the volume; links,
// FIFOs, sockets and device files are left out and listed for the log.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

struct PreloadEntry {
  QString source;    // the path below the preload folder, for messages
  QString relative;  // path below the preload folder, '/'-separated
  bool folder = false;
};

class PreloadTree {
 public:
  // Lists `folder`. A folder or subfolder that cannot be read is an error,
  // never a shorter list.
  explicit PreloadTree(const QString& folder);
  const QString& folder() const { return folder_; }
  const QVector<PreloadEntry>& entries() const { return entries_; }
  // Entries left out on purpose, each with what it is, for the log.
  const QVector<QString>& skipped() const { return skipped_; }
  // Why the folder could not be listed (naming the entry); empty when it could.
  const QString& error() const { return error_; }

 private:
  QString folder_;
  QVector<PreloadEntry> entries_;
  QVector<QString> skipped_;
  QString error_;
};

namespace platform {
class VolumeControl;
}

// Copies the entries to below `targetRoot` in order and writes the files
// and folders through to the medium; `advance` is called after each entry.
// `volumes` (may be null) hears of every write to the volume. 0, or -1
// with *error naming the source and target.
int32_t copyPreloadTree(const PreloadTree& tree, const QString& targetRoot, platform::VolumeControl* volumes,
                        const std::function<void()>& advance, QString* error);
