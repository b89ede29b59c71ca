/*
 * Fills the window's file lists and keeps them in step with the disk. A search turns the selected
 * device into chip facts; each requested kind then has its folder listed, narrowed to that chip
 * and put into its combo box, and a signal reports the index to select. The paths of all kinds
 * feed one shared watcher, whose change signals lead back to the same refresh with the kept chip
 * facts. Combo boxes need to be registered before a search for their lists to be shown.
 */
#include "qdirfilter.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QSet>

#include "bridge/cfg_choice.h"
#include "bridge/fw_image_check.h"
#include "bridge/log.h"

namespace {

// The filters are globs for listing a folder, while the pattern is a regular expression that
// assigns a lone path to a kind. A null pattern takes no part in that matching.
struct KindRow {
  FileType kind;
  QStringList filters;
  const char* pattern;
  const char* folder;
  const char* icon;
};

// The row order matters when a path is matched by pattern: both firmware kinds accept .bin, so an
// unclaimed .bin path goes to the normal one.
const KindRow kRows[] = {
    {FT_CFG, {"*.cfg"}, "(?:(?!\\.cfg)(?:.))*\\.cfg", "configure", "://icon_src/configure_file32.png"},
    {FT_BIN_NORMAL, {"*.bin"}, "(?:(?!\\.bin)(?:.))*\\.bin", ".", "://icon_src/binary_file32.png"},
    {FT_BIN_GOLDEN, {"*.bin"}, "(?:(?!\\.bin)(?:.))*\\.bin", "gdfw", "://icon_src/GDbinary_file32.png"},
    {FT_ISO, {"*.iso"}, "(?:(?!\\.iso)(?:.))*\\.iso", ".", "://icon_src/iso_file32.png"},
    {FT_IMG, {"*.img", "*.dmg"}, "(?:(?!\\.[id]mg)(?:.))*\\.[id]mg", ".", "://icon_src/iso_file32.png"},
    {FT_PRELOAD, {}, nullptr, ".", "://icon_src/preload_file32.png"},
};

// A name with a line break cannot stand in a one-line list, and a path
// with one is a trap for whatever later handles it.
bool showable(const QFileInfo& file) {
  const QString name = file.fileName();
  return !name.contains('\n') && !name.contains('\r');
}

// orderCfgFiles works on bare names and decides both which files stay and their order; the inner
// loop maps each name back to its file entry.
QFileInfoList narrowCfg(const QFileInfoList& files, const SelectedChip& chip) {
  std::vector<std::string> names;
  for (const QFileInfo& f : files) names.push_back(f.fileName().toStdString());
  QFileInfoList out;
  for (const std::string& name : orderCfgFiles(names, cfg_choice(chip.series.model_id()))) {
    for (const QFileInfo& f : files)
      if (f.fileName().toStdString() == name) out << f;
  }
  return out;
}

QFileInfoList narrowBin(const QFileInfoList& files, const SelectedChip& chip, bool golden) {
  QFileInfoList out;
  for (const QFileInfo& f : files) {
    const std::string path = f.filePath().toStdString();
    if (!is_bin_for_chip(path, chip.series, golden)) continue;
    // Normal firmware must end within the chip's flash; golden firmware is not measured. The cast
    // makes a negative end very large, so -1 becomes 4294967295 and the file drops out for any
    // smaller flash.
    if (!golden && static_cast<uint32_t>(image_flash_end(path)) > chip.flashSize) continue;
    out << f;
  }
  return out;
}

}  // namespace

// Queued signals look up their argument types by name, so this has to run before such connections
// are used.
void registerFileTypeMetaTypes() {
  qRegisterMetaType<FileType>("FileType");
  qRegisterMetaType<QVector<FileType>>("QVector<FileType>");
}

QDirFilter::QDirFilter() : watcher_(new QFileSystemWatcher(this)) {
  for (const KindRow& row : kRows) {
    Kind k;
    k.nameFilters = row.filters;
    if (row.pattern) k.pattern = QRegularExpression(row.pattern);
    k.folder = row.folder;
    k.icon = QIcon(row.icon);
    kinds_.insert(row.kind, k);
  }
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &QDirFilter::on_fileWatcher_fileChanged);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &QDirFilter::on_fileWatcher_directoryChanged);
}

void QDirFilter::registerCombo(FileType kind, QComboBox* combo) { kinds_[kind].combo = combo; }

void QDirFilter::setSelection(FileType kind, const QFileInfo& file) {
  if (!file.exists()) return;
  kinds_[kind].selection = file;
  // This is the containing folder, also for a preload folder: choosing /a/pre lists the folders in
  // /a, with pre among them.
  kinds_[kind].folder = file.absolutePath();
}

QString QDirFilter::selectionPath(FileType kind) {
  Kind& k = kinds_[kind];
  if (!k.combo || k.combo->currentIndex() < 0) return QString();
  const QFileInfo current = k.combo->currentData(Qt::UserRole).value<QFileInfo>();
  // Remembered so that the next refresh finds this entry again and keeps it selected.
  k.selection = current;
  const QString path = current.filePath();
  return QDir::isRelativePath(path) ? path : QDir::current().relativeFilePath(path);
}

void QDirFilter::openFolderDialog(FileType kind) {
  Kind& k = kinds_[kind];
  QFileDialog dialog(nullptr, "Open Directory");
  dialog.setViewMode(QFileDialog::Detail);
  if (kind == FT_PRELOAD) {
    dialog.setFileMode(QFileDialog::Directory);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(k.nameFilters);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  k.selection = QFileInfo(dialog.selectedFiles().first());
  k.folder = dialog.directory().absolutePath();
}

QFileInfoList QDirFilter::list(const Kind& k) const {
  QDir dir(k.folder);
  QFileInfoList found;
  // No name filters means that the candidates are folders, as for the preload kind.
  if (k.nameFilters.isEmpty())
    found = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  else
    found = dir.entryInfoList(k.nameFilters, QDir::Files | QDir::NoSymLinks, QDir::Name);
  QFileInfoList out;
  int skipped = 0;
  for (const QFileInfo& f : found) {
    if (showable(f))
      out << f;
    else
      ++skipped;
  }
  if (skipped)
    BL_WLOG(LOG_WARNING, L"%d names with line breaks in %ls are not listed.", skipped,
            QDir(k.folder).absolutePath().toStdWString().c_str());
  return out;
}

QFileInfoList QDirFilter::narrow(FileType kind, const QFileInfoList& files, const SelectedChip& chip) const {
  if (kind == FT_CFG) return narrowCfg(files, chip);
  if (kind == FT_BIN_NORMAL) return narrowBin(files, chip, false);
  if (kind == FT_BIN_GOLDEN) return narrowBin(files, chip, true);
  return files;
}

QStringList QDirFilter::watchList(const Kind& k) {
  // The folder goes first, because kindOfPath compares the first entry as the folder.
  QStringList paths{QDir(k.folder).absolutePath()};
  for (const QFileInfo& f : k.files) paths << f.absoluteFilePath();
  return paths;
}

QStringList QDirFilter::watchedPaths() const { return watcher_->files() + watcher_->directories(); }

void QDirFilter::refreshKind(FileType kind, const SelectedChip& chip) {
  Kind& k = kinds_[kind];
  k.watchedBefore = watchList(k);
  // When the selection has vanished or was never made, the combo's current entry takes its place.
  // It must be read before the combo is cleared below.
  if (!k.selection.exists() && k.combo && k.combo->count() > 0) {
    k.selection = k.combo->currentData(Qt::UserRole).value<QFileInfo>();
    k.folder = k.selection.absolutePath();
  }
  k.files = narrow(kind, list(k), chip);
  // Index 0 is also reported when the selection is not among the candidates or the list is empty.
  int selIdx = 0;
  if (k.combo) {
    k.combo->clear();
    for (int i = 0; i < k.files.size(); ++i) {
      k.combo->addItem(k.icon, k.files[i].fileName(), QVariant::fromValue(k.files[i]));
      if (k.files[i] == k.selection) selIdx = i;
    }
  }
  // Has to be renewed before syncWatcher, which builds its set of needed paths from this field of
  // every kind.
  k.watchedAfter = watchList(k);
  syncWatcher();
  emit filelist_ready(k.combo, selIdx);
}

// The chip facts are read once per request and kept as values: a watched
// change later refreshes with them and never reaches back to a device
// record, which the next search may already have destroyed.
void QDirFilter::search_files(Dlist::DLIST_SEL dev, QVector<FileType> types) {
  devices_ = dev;
  // Just these three kinds depend on the chip. A request for other kinds with a device selected
  // leaves the earlier chip facts in place, while an empty selection resets them.
  const bool fitted = types.contains(FT_CFG) || types.contains(FT_BIN_NORMAL) || types.contains(FT_BIN_GOLDEN);
  if (dev.empty())
    chip_ = SelectedChip();
  else if (fitted)
    chip_ = selectedChipOf(dev);
  devices_.clear();
  for (FileType kind : types) refreshKind(kind, chip_);
}

// Several lists may share a folder (firmware, ISO, image and preload all
// start in the working folder): the watcher holds what any of them needs,
// so one list moving elsewhere never stops another from being watched.
void QDirFilter::syncWatcher() {
  QSet<QString> wanted;
  for (const Kind& k : kinds_)
    for (const QString& p : k.watchedAfter) wanted.insert(p);
  QStringList stale;
  for (const QString& p : watchedPaths())
    if (!wanted.contains(p)) stale << p;
  if (!stale.isEmpty()) watcher_->removePaths(stale);
  // Asked again because Qt drops a file from the watcher once it is deleted or renamed. If it has
  // been created anew, it is still wanted and is added here.
  const QStringList watched = watchedPaths();
  QStringList fresh;
  for (const QString& p : wanted)
    if (!watched.contains(p) && QFileInfo::exists(p)) fresh << p;
  if (!fresh.isEmpty()) watcher_->addPaths(fresh);
}

// Every list that watches `path` (its folder or one of its files); a path
// no list claims falls back to the first kind whose pattern it matches.
QVector<FileType> QDirFilter::kindsOfPath(const QString& path) const {
  QVector<FileType> kinds;
  // With the default folders, a change in the working folder yields four kinds: normal firmware,
  // ISO, image and preload.
  for (const KindRow& row : kRows)
    if (kinds_.value(row.kind).watchedAfter.contains(path)) kinds << row.kind;
  if (kinds.isEmpty()) kinds << kindOfPath(path);
  return kinds;
}

FileType QDirFilter::kindOfPath(const QString& path) const {
  for (const KindRow& row : kRows) {
    const Kind& k = kinds_.value(row.kind);
    if (!k.watchedAfter.isEmpty() && k.watchedAfter.first() == path) return row.kind;
    if (row.pattern && k.pattern.match(path).hasMatch()) return row.kind;
  }
  return FT_PRELOAD;
}

// While switched off (a run is under way) the changes are kept and the
// lists they concern are refreshed when watching resumes.
void QDirFilter::on_fileWatcher_fileChanged(QString file) {
  for (FileType kind : kindsOfPath(file)) {
    if (!watch_) {
      // Each kind is noted once, so ten changes in one folder during a run cost a single refresh.
      if (!missed_.contains(kind)) missed_ << kind;
      continue;
    }
    refreshKind(kind, chip_);
  }
}

// Watch lists hold folders and files alike, so the same lookup serves both signals.
void QDirFilter::on_fileWatcher_directoryChanged(QString dir) { on_fileWatcher_fileChanged(dir); }

void QDirFilter::on_fileWatcher_set_Enabled(bool enable) {
  watch_ = enable;
  if (!enable) return;
  // Copied and cleared before refreshing, so a change noted while the refreshes emit their signals
  // is not wiped out.
  const QVector<FileType> missed = missed_;
  missed_.clear();
  for (FileType kind : missed) refreshKind(kind, chip_);
}
