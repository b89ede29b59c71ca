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
#include "log_capture.h"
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

// Damaged lock files: what cannot be read falls back (no password: unlocked;
// serial option 0), named in one log line; an unreadable password locks.
TEST_F(QUilockTest, DamagedLockFilesFallBackWithOneLogLine) {
  struct Case {
    const char* content;
    bool locked;
    int serial;
    size_t logLines;
  } cases[] = {
      {"", false, 0, 0},                                          // empty
      {"[UI_LOCK]\nke", false, 0, 1},                             // truncated before the key
      {"[UI_LOCK]\nserialnum=abc\n", false, 0, 1},               // wrong type
      {"[UI_LOCK]\nserialnum=7\n", false, 0, 1},                 // no check state
      {"[UI_LOCK]\nserialnum=2\ncolour=blue\n[Other]\nx=1\n", false, 2, 1},  // unknown keys
      {"[UI_LOCK]\nkey=a, b\nserialnum=@Variant(\\0\n", true, 0, 1},  // a list; a broken variant
  };
  for (const Case& c : cases) {
    BoxCatcher boxes;
    QFile f(kFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();
    LogCapture log;
    make()->start();
    EXPECT_EQ(locks(), c.locked ? QList<bool>{true} : QList<bool>{}) << c.content;
    EXPECT_EQ(lock_->serialOption(), c.serial) << c.content;
    EXPECT_EQ(log.lines().size(), c.logLines) << c.content;
    QFile::remove(kFile);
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
