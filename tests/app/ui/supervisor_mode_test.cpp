// Supervisor mode: the menus an operator does not see, shown on demand
// until the window is locked again or closed, behind the UI password when
// one is stored.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

#include "lock_password.h"
#include "mainwindow.h"
#include "quilock.h"
#include "ui_fixture.h"
#include "ui_mainwindow.h"

namespace {

const QStringList kOperatorMenus{"Settings", "View"};
const QStringList kSupervisorMenus{"Settings", "PG Settings", "View", "Dump", "Others"};

class SupervisorModeTest : public WindowTest {
 protected:
  QLineEdit* field(const char* name) { return window_->lockWindow()->findChild<QLineEdit*>(name); }
  QPushButton* button(const char* name) { return window_->lockWindow()->findChild<QPushButton*>(name); }
  // Types `password` on the lock window's unlock page; the boxes it showed.
  QStringList enter(const QString& password) {
    BoxCatcher boxes;
    field("password_lineEdit")->setText(password);
    button("unlock_pushButton")->click();
    return boxes.texts;
  }
  bool settingsLocked() { return !ui().bin_normal_comboBox->isEnabled() && !ui().actionStep_PG->isEnabled(); }
};

// With no password anyone may open the supervisor's menus, as the first
// password is set there; setting it locks the window and ends the mode.
TEST_F(SupervisorModeTest, WithoutAPasswordTheMenusShowAtOnceUntilAPasswordLocksThem) {
  start();
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
  ASSERT_TRUE(ui().actionSupervisor_Mode->isVisible());
  EXPECT_EQ(ui().actionSupervisor_Mode->shortcut(), QKeySequence("Ctrl+Shift+S"));

  ui().actionSupervisor_Mode->trigger();
  EXPECT_EQ(visibleMenus(), kSupervisorMenus);
  EXPECT_TRUE(ui().menuSerial_Settings->menuAction()->isVisible());
  EXPECT_TRUE(ui().actionSupervisor_Mode->isChecked());
  EXPECT_FALSE(window_->lockWindow()->isVisible());  // nothing asked

  ui().actionEdit_UILock_Password->trigger();
  ASSERT_TRUE(window_->lockWindow()->isVisible());
  field("password_set_lineEdit")->setText("Shift-Lead 7");
  field("password_confirm_lineEdit")->setText("Shift-Lead 7");
  {
    BoxCatcher boxes;
    button("password_set_pushButton")->click();
    EXPECT_EQ(boxes.texts, QStringList{"Password set."});
  }
  EXPECT_TRUE(settingsLocked());
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
  EXPECT_FALSE(ui().actionSupervisor_Mode->isChecked());
  EXPECT_TRUE(ui().actionSupervisor_Mode->isEnabled());  // the way back in

  // Operator mode again at the next start, whatever was shown before.
  start();
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
}

TEST_F(SupervisorModeTest, WithAPasswordOnlyTheRightOneShowsTheMenus) {
  {
    QSettings lock("Kavora_Batchline_Vivi.ini", QSettings::IniFormat);
    lock.setValue("UI_LOCK/key", encryptLockPassword("Secret", kPhrases));
  }
  start();
  ASSERT_TRUE(settingsLocked());
  ui().actionSupervisor_Mode->trigger();
  EXPECT_FALSE(ui().actionSupervisor_Mode->isChecked());
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
  ASSERT_TRUE(window_->lockWindow()->isVisible());
  EXPECT_EQ(window_->lockWindow()->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);

  for (const QString& wrong : {QString("secret"), QString(), QString("Secret ")}) {
    EXPECT_EQ(enter(wrong), QStringList{"Check password!"}) << wrong.toStdString();
    EXPECT_EQ(visibleMenus(), kOperatorMenus);
    EXPECT_TRUE(settingsLocked());
    EXPECT_TRUE(field("password_lineEdit")->text().isEmpty());  // never left in the field
  }
  EXPECT_TRUE(enter("Secret").isEmpty());
  EXPECT_EQ(visibleMenus(), kSupervisorMenus);
  EXPECT_TRUE(ui().actionSupervisor_Mode->isChecked());
  EXPECT_FALSE(settingsLocked());
  EXPECT_FALSE(window_->lockWindow()->isVisible());

  // Leaving the mode locks the settings again, as the stored password asks.
  ui().actionSupervisor_Mode->trigger();
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
  EXPECT_TRUE(settingsLocked());

  // Locking from the Others menu ends it too.
  ui().actionSupervisor_Mode->trigger();
  ASSERT_TRUE(enter("Secret").isEmpty());
  ASSERT_EQ(visibleMenus(), kSupervisorMenus);
  ui().actionUI_Lock->trigger();
  EXPECT_TRUE(ui().actionUI_Lock->isChecked());
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
  EXPECT_TRUE(settingsLocked());

  // Unlocking through the lock action alone leaves the menus hidden.
  ui().actionUI_Lock->trigger();
  ASSERT_TRUE(enter("Secret").isEmpty());
  EXPECT_FALSE(settingsLocked());
  EXPECT_EQ(visibleMenus(), kOperatorMenus);
}

}  // namespace
