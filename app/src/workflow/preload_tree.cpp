/*
 * Lists a preload folder once and then copies exactly that listing to a volume. The constructor
 * sorts what listFolderTree finds into entries to copy and entries to leave out, and keeps a
 * failure as text, since a constructor returns no status. copyPreloadTree looks at that text
 * first, logs what was left out, then feeds the entries in stored order to one VolumeTreeWriter
 * and ends with a folder flush.
 */
#include "preload_tree.h"

#include "bridge/log.h"
#include "platform/volume_files.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PreloadTree::PreloadTree(const QString& folder) : folder_(folder) {
  if (folder.isEmpty()) {
    error_ = "no preload folder selected";
    return;
  }
  std::vector<platform::FolderEntry> found;
  std::string why;
  if (platform::listFolderTree(folder.toStdString(), &found, &why) != 0) {
    // Whatever was found before the failure is dropped: entries_ stays empty.
    error_ = text(why);
    return;
  }
  for (const platform::FolderEntry& entry : found) {
    const QString relative = text(entry.relative);
    const QString source = folder + "/" + relative;
    switch (entry.kind) {
      case platform::FolderEntry::Kind::Folder:
      case platform::FolderEntry::Kind::File:
        entries_.push_back({source, relative, entry.kind == platform::FolderEntry::Kind::Folder});
        break;
      default:
        skipped_.push_back(source + " (" + platform::folderEntryKindName(entry.kind) + ")");
    }
  }
}

int32_t copyPreloadTree(const PreloadTree& tree, const QString& targetRoot, platform::VolumeControl* volumes,
                        const std::function<void()>& advance, QString* error) {
  if (!tree.error().isEmpty()) {
    *error = tree.error();
    return -1;
  }
  for (const QString& skipped : tree.skipped()) {
    BL_LOG(LOG_WARNING, "Preload entry left out: %s", skipped.toUtf8().constData());
  }
  platform::VolumeTreeWriter writer(volumes);
  std::string why;
  int32_t status = writer.open(tree.folder().toStdString(), targetRoot.toStdString(), &why);
  // The first failure ends the loop and leaves its text in why. With five entries and a failure on
  // the third, advance has run twice.
  for (int i = 0; status == 0 && i < tree.entries().size(); ++i) {
    const PreloadEntry& entry = tree.entries()[i];
    const std::string relative = entry.relative.toStdString();
    status = entry.folder ? writer.makeFolder(relative, &why) : writer.copyFile(relative, &why);
    if (status == 0) advance();
  }
  if (status == 0) status = writer.flushFolders(&why);
  if (status != 0) {
    *error = text(why);
    return -1;
  }
  return 0;
}
