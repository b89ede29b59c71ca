// The UI lock window against its lock file in the working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include "lock_password.h"
#include "quihelper.h"
#include "quilock.h"
#include "ui_fixture.h"

namespace {

const LockPhrases kPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"};
const char* kFile = "Kavora_Batchline_Vivi.ini";

class QUilockTest : public WorkingFolder {
 protected:
  QUilock* make(const LockPhrases& phrases = kPhrases) {
    lock_.reset(new QUilock(&lockAction_, &passwordAction_, kFile, phrases, &helper_));
    spy_.reset(new QSignalSpy(lock_.get(), &QUilock::send_UI_lock));
    return lock_.get();
  }
  void setPassword(const QString& first, const QString& second) {
    lock_->showSetPage();
    lock_->findChild<QLineEdit*>("password_set_lineEdit")->setText(first);
    lock_->findChild<QLineEdit*>("password_confirm_lineEdit")->setText(second);
    lock_->findChild<QPushButton*>("password_set_pushButton")->click();
  }
  void unlock(const QString& password) {
    lock_->showUnlockPage();
    lock_->findChild<QLineEdit*>("password_lineEdit")->setText(password);
    lock_->findChild<QPushButton*>("unlock_pushButton")->click();
  }
  QList<bool> locks() const {
    QList<bool> out;
    for (const auto& args : *spy_) out << args.at(0).toBool();
    return out;
  }

  QUiHelper helper_;
  QAction lockAction_{"UI Lock", nullptr};
  QAction passwordAction_{"Edit UI Lock Password", nullptr};
  std::unique_ptr<QUilock> lock_;
  std::unique_ptr<QSignalSpy> spy_;
};

TEST_F(QUilockTest, NoPasswordHidesTheLockActionAndStartsUnlocked) {
  make()->start();
  EXPECT_FALSE(lockAction_.isVisible());
  EXPECT_EQ(passwordAction_.text(), "Set UI Password");
  EXPECT_TRUE(spy_->isEmpty());
  EXPECT_FALSE(QFile::exists(kFile));
}

TEST_F(QUilockTest, SettingAPasswordStoresItOwnerOnlyAndLocks) {
  BoxCatcher boxes;
  make();
  setPassword("Secret16chars!!!", "Secret16chars!!!");
  EXPECT_EQ(boxes.texts, QStringList{"Password set."});
  EXPECT_EQ(locks(), QList<bool>{true});
  struct stat st {};
  ASSERT_EQ(stat(kFile, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QSettings file(kFile, QSettings::IniFormat);
  EXPECT_TRUE(checkLockPassword(file.value("UI_LOCK/key").toString(), "Secret16chars!!!", kPhrases));
  EXPECT_EQ(file.value("UI_LOCK/serialnum").toInt(), 0);
  EXPECT_TRUE(lockAction_.isVisible());
  EXPECT_EQ(passwordAction_.text(), "Remove UI Password");
}

TEST_F(QUilockTest, RefusedEntriesStoreNothing) {
  BoxCatcher boxes;
  make();
  setPassword("one", "two");
  setPassword("", "");
  EXPECT_EQ(boxes.texts, (QStringList{"Check password!", "Check password!"}));
  EXPECT_FALSE(QFile::exists(kFile));
  EXPECT_TRUE(spy_->isEmpty());
}

TEST_F(QUilockTest, RemovingNeedsTheRightPasswordAndDeletesTheFile) {
  BoxCatcher boxes;
  make();
  setPassword("Secret", "Secret");
  setPassword("Wrong", "Wrong");
  EXPECT_TRUE(QFile::exists(kFile));
  setPassword("Secret", "Secret");
  EXPECT_EQ(boxes.texts, (QStringList{"Password set.", "Wrong password!", "Password removed."}));
  EXPECT_EQ(locks(), (QList<bool>{true, false}));
  EXPECT_FALSE(QFile::exists(kFile));
}

TEST_F(QUilockTest, LockSurvivesARestartAndUnlocksWithThePassword) {
  BoxCatcher boxes;
  make();
  setPassword("Secret", "Secret");
  make()->start();  // the next start of the program
  EXPECT_EQ(locks(), QList<bool>{true});
  unlock("nope");
  unlock("Secret");
  EXPECT_EQ(locks(), (QList<bool>{true, false}));
  EXPECT_EQ(boxes.texts.last(), "Check password!");
}

TEST_F(QUilockTest, UnreadableStoredPasswordKeepsTheWindowLocked) {
  BoxCatcher boxes;
  for (const char* content : {"[UI_LOCK]\nkey=zz\n", "[UI_LOCK]\nkey=312b1c8c07a07aff\n", "[UI_LOCK]\nkey=@Variant(garbage\n"}) {
    QFile f(kFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    make()->start();
    unlock("abc");
    EXPECT_EQ(locks(), QList<bool>{true}) << content;
  }
}

TEST_F(QUilockTest, WithoutInstalledPhrasesNoPasswordIsSet) {
  BoxCatcher boxes;
  make(LockPhrases{});
  setPassword("Secret", "Secret");
  EXPECT_EQ(boxes.texts, QStringList{"Password not set."});
  EXPECT_FALSE(QFile::exists(kFile));
}

TEST_F(QUilockTest, SerialOptionIsStoredWithThePassword) {
  BoxCatcher boxes;
  make();
  lock_->showSetPage();
  auto* list = lock_->findChild<QListWidget*>("check_listWidget");
  list->item(0)->setCheckState(Qt::Checked);
  setPassword("Secret", "Secret");
  make()->start();
  EXPECT_EQ(lock_->serialOption(), 2);
}

}  // namespace
