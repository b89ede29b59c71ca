// The full device search: walks the USB topology, recognises every bridge
// of the family behind a USB port and appends one record per bridge to a
// device list, in topology order. Runs in a thread of its own; the items of
// the search's model are made afterwards on the model's own thread
// (createItems), so the model is never changed from the search thread.
#pragma once

#include <QObject>
#include <QString>
#include <mutex>
#include <vector>

#include "qtbridge/disklist.h"

class QStandardItemModel;

class CREATE_DEVLIST : public QObject {
  Q_OBJECT

 public:
  explicit CREATE_DEVLIST(bool treeMode = false, QObject* parent = nullptr);

  // Every item holds its icon's resource name in this role; the icon itself
  // is set only in a program with a GUI application.
  static constexpr int IconNameRole = Qt::UserRole + 100;

  // The model that gets the items (may be null) and the tree mode flag:
  // tree mode adds controller and hub items and port numbers in the names.
  void setModel(QStandardItemModel* model);
  QStandardItemModel* model() const;
  bool treeMode() const { return tree_mode; }

  // On the model's thread, after EnumDevice: creates the items of the last
  // search and stores each record's KEY_TREE_INDEX. Nothing without a model.
  void createItems(Dlist::list* pDiskList);

 public slots:
  // One full search, appended to `pDiskList` (cleared by the caller); then
  // Send_Enum_finished. Always 0.
  int32_t EnumDevice(Dlist::list* pDiskList);

 signals:
  void Send_Enum_finished();

 public:
  // An item the last search asks for: a controller, a hub or a bridge.
  struct PendingItem {
    enum Kind { Controller, Hub, Bridge } kind;
    QString text;
    int parent;  // index into the pending items; -1: the model's root
    int record;  // bridges: index into the list
  };

 private:
  mutable std::mutex mutex_;
  QStandardItemModel* model_ = nullptr;
  bool tree_mode;
  std::vector<PendingItem> pending_;
};
