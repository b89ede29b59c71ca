/*
 * Sets the enabled state of the widgets under the file rows and the menu bar from one lock flag.
 * Widgets are told apart by object name and exact class name, and the first matching rule in
 * lockOne wins; a widget that no rule matches keeps its state.
 */
#include "lock_apply.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

// Supervisor mode is how a locked window is opened again: never disabled.
bool lockAction(const QString& name) {
  return name == "actionUI_Lock" || name == "actionEdit_UILock_Password" || name == "actionSupervisor_Mode";
}

bool alwaysEnabled(const QString& name) {
  return name == "device_search_toolButton" || name == "device_select_comboBox" || lockAction(name);
}

void lockOne(QWidget* widget, bool lock, int serialOption) {
  const QString name = widget->objectName();
  const QString cls = widget->metaObject()->className();
  if (alwaysEnabled(name)) {
    widget->setEnabled(true);
  } else if (name == "Serial_lineEdit" && serialOption == 2) {
    widget->setEnabled(true);
  } else if (cls == "QMenu" && !name.isEmpty()) {
    // The actions are disabled and not the menu, so a locked window's menus still open and the
    // lock actions in them can be reached.
    for (QAction* action : static_cast<QMenu*>(widget)->actions()) {
      if (!lockAction(action->objectName())) action->setEnabled(!lock);
    }
  } else if (cls == "QComboBox" || cls == "QToolButton" || cls == "QLineEdit") {
    widget->setEnabled(!lock);
  }
}

}  // namespace

void applyUiLock(QWidget* rows, QWidget* menuBar, QAction* lockAction, bool lock, int serialOption) {
  QList<QWidget*> widgets = rows->findChildren<QWidget*>();
  widgets += menuBar->findChildren<QWidget*>();
  for (QWidget* widget : widgets) lockOne(widget, lock, serialOption);
  lockAction->setText(lock ? "UI Unlock" : "UI Lock");
  // setChecked emits toggled but not triggered, so handlers of triggered do not run again.
  lockAction->setChecked(lock);
}
