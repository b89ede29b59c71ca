/*
 * Picks the icon of a search tree item by its kind and puts it on the item. initTreeIcons
 * registers the resources that the icon names point into, so it comes first.
 */
#include "tree_icons.h"

#include <QGuiApplication>
#include <QStandardItem>
#include <QString>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initEnumUsbResource() { Q_INIT_RESOURCE(enum_usb); }

void initTreeIcons() {
  // A local static is initialised once, even when several threads call, so repeated calls are
  // harmless.
  static const bool done = (initEnumUsbResource(), true);
  (void)done;
}

QString treeIconName(CREATE_DEVLIST::PendingItem::Kind kind) {
  switch (kind) {
    case CREATE_DEVLIST::PendingItem::Controller:
      return QStringLiteral(":/enum_usb/usb_icon/controller.png");
    case CREATE_DEVLIST::PendingItem::Hub:
      return QStringLiteral(":/enum_usb/usb_icon/hub.png");
    // Shares the fallback below; with no default label, a compiler can warn about a kind not
    // listed.
    case CREATE_DEVLIST::PendingItem::Bridge:
      break;
  }
  return QStringLiteral(":/enum_usb/usb_icon/usb.png");
}

void setTreeIcon(QStandardItem* item, CREATE_DEVLIST::PendingItem::Kind kind) {
  const QString name = treeIconName(kind);
  item->setData(name, CREATE_DEVLIST::IconNameRole);
  // Pixmaps need a GUI application; a command-line program has none.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) item->setIcon(QIcon(name));
}
