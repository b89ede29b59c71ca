// The entries of a preload folder that a production run copies: folders
// and regular files, hidden ones included, below the folder only. A
// symbolic link is taken only when it names a regular file inside the
// folder; FIFOs, sockets and device files are left out (reading a FIFO
// would block the copy for ever).
#pragma once

#include <QString>
#include <QVector>
#include <functional>

struct PreloadEntry {
  QString source;    // absolute path
  QString relative;  // path below the preload folder, '/'-separated
  bool folder = false;
};

class PreloadTree {
 public:
  // A folder that does not exist (or an empty path) has no entries.
  explicit PreloadTree(const QString& folder);
  const QVector<PreloadEntry>& entries() const { return entries_; }
  // Entries left out (links out of the folder, special files), for the log.
  const QVector<QString>& skipped() const { return skipped_; }

 private:
  QVector<PreloadEntry> entries_;
  QVector<QString> skipped_;
};

// Copies the entries to below `targetRoot` in order; `advance` is called
// after each. 0, or -1 with *error naming the source and target.
int32_t copyPreloadTree(const PreloadTree& tree, const QString& targetRoot, const std::function<void()>& advance,
                        QString* error);
