// The icons of the search's tree items, drawn at build time into the
// library's resources.
#pragma once

#include <QIcon>

#include "qtbridge/create_devlist.h"

// Makes the library's resources known; call before the first treeIcon.
void initTreeIcons();
QIcon treeIcon(CREATE_DEVLIST::PendingItem::Kind kind);
