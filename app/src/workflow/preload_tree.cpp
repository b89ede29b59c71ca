#include "preload_tree.h"

#include <filesystem>

#include "bridge/log.h"

namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& root, const fs::path& path) {
  const std::string r = root.string() + "/";
  return path.string().compare(0, r.size(), r) == 0;
}

QString text(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

PreloadTree::PreloadTree(const QString& folder) {
  if (folder.isEmpty()) return;
  std::error_code ec;
  const fs::path root = fs::canonical(folder.toStdString(), ec);
  if (ec || !fs::is_directory(root, ec)) return;
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    found.push_back(it->path());
  }
  // Parents before children, and the same order on every run.
  std::sort(found.begin(), found.end());
  for (const fs::path& path : found) {
    const fs::file_status own = fs::symlink_status(path, ec);
    const QString relative = text(path.lexically_relative(root));
    if (fs::is_directory(own)) {
      entries_.push_back({text(path), relative, true});
    } else if (fs::is_regular_file(own)) {
      entries_.push_back({text(path), relative, false});
    } else if (fs::is_symlink(own)) {
      const fs::path target = fs::canonical(path, ec);
      if (!ec && inside(root, target) && fs::is_regular_file(target, ec)) {
        entries_.push_back({text(target), relative, false});
      } else {
        skipped_.push_back(text(path));
      }
    } else {
      skipped_.push_back(text(path));
    }
  }
}

int32_t copyPreloadTree(const PreloadTree& tree, const QString& targetRoot, const std::function<void()>& advance,
                        QString* error) {
  const fs::path root = targetRoot.toStdString();
  for (const QString& skipped : tree.skipped()) {
    BL_LOG(LOG_WARNING, "Preload entry left out (not a file or folder inside the preload folder): %s",
           skipped.toUtf8().constData());
  }
  for (const PreloadEntry& entry : tree.entries()) {
    const fs::path target = root / entry.relative.toStdString();
    std::error_code ec;
    if (entry.folder) {
      fs::create_directories(target, ec);
      if (ec || !fs::is_directory(target)) {
        *error = QString("Create %1 failed.").arg(text(target));
        return -1;
      }
    } else {
      fs::create_directories(target.parent_path(), ec);
      // A file already on the volume is replaced; a folder in its way is not.
      if (fs::is_regular_file(fs::symlink_status(target, ec)) || fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::remove(target, ec);
      }
      if (!fs::copy_file(entry.source.toStdString(), target, fs::copy_options::overwrite_existing, ec) || ec) {
        *error = QString("Copy %1 -> %2 failed.").arg(entry.source, text(target));
        return -1;
      }
    }
    advance();
  }
  return 0;
}
