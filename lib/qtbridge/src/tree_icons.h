// The icons of the search's tree items, drawn at build time into the
// library's resources.
#pragma once

#include <QString>

class QStandardItem;

#include "qtbridge/create_devlist.h"

// Makes the library's resources known; call before the first treeIcon.
void initTreeIcons();
QString treeIconName(CREATE_DEVLIST::PendingItem::Kind kind);
// Sets the item's icon (with a GUI application) and its IconNameRole.
void setTreeIcon(QStandardItem* item, CREATE_DEVLIST::PendingItem::Kind kind);
