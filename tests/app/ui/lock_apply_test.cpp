// What the UI lock disables and what stays usable.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "lock_apply.h"
#include "lock_indicator.h"

namespace {

// Builds a small set of rows and menus by hand, without the main window, and checks which of them
// the UI lock disables; a second test checks the lock marker in window titles. The helper gives
// each widget the object name used by the lock, and the actions get theirs in the test. The first
// test calls the lock three times on the same widgets, so each call starts from the state the one
// before it left.
template <class W>
W* named(QWidget* parent, const char* name) {
  // The parent owns the widget, so it lives as long as rows or bar does and needs no delete.
  auto* w = new W(parent);
  w->setObjectName(name);
  return w;
}

TEST(LockApplyTest, LocksFileRowsAndMenusButNotTheDeviceRowOrLockActions) {
  QWidget rows;
  auto* deviceBox = named<QComboBox>(&rows, "device_select_comboBox");
  auto* search = named<QToolButton>(&rows, "device_search_toolButton");
  auto* cfgBox = named<QComboBox>(&rows, "cfg_comboBox");
  auto* cfgButton = named<QToolButton>(&rows, "cfg_folder_toolButton");
  auto* label = named<QLabel>(&rows, "cfg_label");
  auto* serial = named<QLineEdit>(&rows, "Serial_lineEdit");
  QMenuBar bar;
  auto* menu = named<QMenu>(&bar, "menuOthers");
  // This is a child of menu but is not added to it with addMenu, so walking menu's own actions
  // would not find inc; the lock has to reach nested menus as well.
  auto* sub = named<QMenu>(menu, "menuSerial_Settings");
  QAction step("PG"), save("Save Settings"), lockAction("UI Lock"), password("Edit"), inc("Inc");
  step.setObjectName("actionStep_PG");
  save.setObjectName("actionSave_settings");
  // Starts disabled so that the unlock at the end visibly changes it; the lock does not bring back
  // the earlier state of an action.
  save.setEnabled(false);
  lockAction.setObjectName("actionUI_Lock");
  lockAction.setCheckable(true);
  password.setObjectName("actionEdit_UILock_Password");
  menu->addActions({&step, &save, &lockAction, &password});
  sub->addAction(&inc);

  applyUiLock(&rows, &bar, &lockAction, true, 0);
  EXPECT_TRUE(deviceBox->isEnabled());
  EXPECT_TRUE(search->isEnabled());
  EXPECT_FALSE(cfgBox->isEnabled());
  EXPECT_FALSE(cfgButton->isEnabled());
  EXPECT_TRUE(label->isEnabled());
  EXPECT_FALSE(serial->isEnabled());
  EXPECT_FALSE(step.isEnabled());
  EXPECT_FALSE(inc.isEnabled());
  EXPECT_TRUE(lockAction.isEnabled());
  EXPECT_TRUE(password.isEnabled());
  EXPECT_EQ(lockAction.text(), "UI Unlock");
  EXPECT_TRUE(lockAction.isChecked());

  // Applied while already locked: only the last argument changes, from 0 to 2, and the serial
  // field disabled by the first call must open again.
  applyUiLock(&rows, &bar, &lockAction, true, 2);
  EXPECT_TRUE(serial->isEnabled());  // the serial option keeps the serial field open

  applyUiLock(&rows, &bar, &lockAction, false, 0);
  EXPECT_TRUE(cfgBox->isEnabled());
  EXPECT_TRUE(step.isEnabled());
  EXPECT_TRUE(save.isEnabled());  // unlocking enables every menu action
  EXPECT_EQ(lockAction.text(), "UI Lock");
  EXPECT_FALSE(lockAction.isChecked());
}

// The lock marker is added once and removed wherever it stands, so that
// the title's other parts (set by others, at any time) are kept.
TEST(LockApplyTest, TitleMarkerKeepsTheRestOfTheTitle) {
  const struct {
    const char* title;
    bool locked;
    const char* expected;
  } cases[] = {
      {"Batchline", true, "Batchline [UI locked]"},
      {"Batchline [UI locked]", true, "Batchline [UI locked]"},
      {"Batchline [UI locked]", false, "Batchline"},
      {"Batchline [UI locked] - line 3", false, "Batchline - line 3"},
      {"Batchline [UI locked] - line 3", true, "Batchline - line 3 [UI locked]"},
      {"Batchline", false, "Batchline"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(titleWithLockMarker(c.title, c.locked), c.expected) << c.title << " " << c.locked;
}

}  // namespace
