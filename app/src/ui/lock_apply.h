// Locking the window's settings: the file rows and the menus' actions are
// disabled, while the device row and the two lock actions stay usable.
#pragma once

class QAction;
class QWidget;

// `rows` is the widget with the device and file rows, `menuBar` the menu
// bar; `serialOption` 2 keeps a serial number field editable.
void applyUiLock(QWidget* rows, QWidget* menuBar, QAction* lockAction, bool lock, int serialOption);
