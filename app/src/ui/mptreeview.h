// The device table's view: a plain tree view under a name of its own.
#pragma once

#include <QTreeView>

class MpTreeView : public QTreeView {
 public:
  using QTreeView::QTreeView;
};
