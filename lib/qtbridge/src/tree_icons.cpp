#include "tree_icons.h"

#include <QString>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initEnumUsbResource() { Q_INIT_RESOURCE(enum_usb); }

void initTreeIcons() {
  static const bool done = (initEnumUsbResource(), true);
  (void)done;
}

QIcon treeIcon(CREATE_DEVLIST::PendingItem::Kind kind) {
  switch (kind) {
    case CREATE_DEVLIST::PendingItem::Controller:
      return QIcon(QStringLiteral(":/enum_usb/usb_icon/controller.png"));
    case CREATE_DEVLIST::PendingItem::Hub:
      return QIcon(QStringLiteral(":/enum_usb/usb_icon/hub.png"));
    case CREATE_DEVLIST::PendingItem::Bridge:
      break;
  }
  return QIcon(QStringLiteral(":/enum_usb/usb_icon/usb.png"));
}
