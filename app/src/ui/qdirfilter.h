// The six file lists of the window (configuration file, normal and golden
// firmware, ISO, disk image, preload folder): per kind a folder, its
// candidates, the operator's selection and the combo box that shows them.
// Firmware and configuration lists are narrowed to what fits the selected
// device; folders and files are watched so that the lists follow the disk.
#pragma once

#include <QFileInfo>
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include "file_type.h"
#include "qtbridge/disklist.h"
#include "selected_chip.h"

class QComboBox;
class QFileSystemWatcher;

class QDirFilter : public QObject {
  Q_OBJECT
 public:
  QDirFilter();

  void registerCombo(FileType kind, QComboBox* combo);
  // An existing file (or folder) becomes the kind's selection and its
  // folder the kind's folder; a missing one changes nothing.
  void setSelection(FileType kind, const QFileInfo& file);
  // The current entry's path, relative to the working folder when it lies
  // below it; empty without an entry.
  QString selectionPath(FileType kind);
  void openFolderDialog(FileType kind);
  QString folder(FileType kind) const { return kinds_.value(kind).folder; }
  QStringList watchedPaths() const;

  // The firmware and configuration rules, for a chip already read.
  QFileInfoList narrow(FileType kind, const QFileInfoList& files, const SelectedChip& chip) const;

 signals:
  void filelist_ready(QComboBox* cbox, int selIdx);

 public slots:
  void search_files(Dlist::DLIST_SEL dev, QVector<FileType> types);
  void on_fileWatcher_fileChanged(QString file);
  void on_fileWatcher_directoryChanged(QString dir);
  void on_fileWatcher_set_Enabled(bool enable);

 private:
  struct Kind {
    QStringList nameFilters;
    QRegularExpression pattern;
    QString folder;
    QFileInfo selection;
    QFileInfoList files;
    QComboBox* combo = nullptr;
    QIcon icon;
    QStringList watchedBefore;
    QStringList watchedAfter;
  };

  void refreshKind(FileType kind, const SelectedChip& chip);
  QFileInfoList list(const Kind& k) const;
  FileType kindOfPath(const QString& path) const;
  QVector<FileType> kindsOfPath(const QString& path) const;
  void syncWatcher();
  static QStringList watchList(const Kind& k);

  QMap<FileType, Kind> kinds_;
  Dlist::DLIST_SEL devices_;  // only while a request is served
  SelectedChip chip_;
  QFileSystemWatcher* watcher_;
  bool watch_ = true;
  QVector<FileType> missed_;  // lists changed on disk while watching was off
};
