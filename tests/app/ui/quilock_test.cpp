// The UI lock window against its lock file in the working folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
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

// Each phrase pair must be the same when a password is stored and when it is checked, so every
// window built by make() without an argument shares this one.
const LockPhrases kPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"};
const char* kFile = "Kavora_Batchline_Vivi.ini";

QByteArray fileBytes(const char* name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE ends only this helper when the open fails, not the calling test. The QFile is closed
// on return, so the bytes are on disk before a window is built on them.
void writeBytes(const char* name, const QByteArray& bytes) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// While it lives, this thread cannot read `file`: its permission bits are
// cleared and, where the test runs with the capabilities that override
// them (as root), those are dropped from this thread's effective set.
class NoReadAccess {
 public:
  // Clears the mode bits, then tries a real open. Only if that still succeeds are the two
  // capabilities removed, through the raw system calls. The permitted set is left as it is, which
  // is what lets the destructor raise the effective set again.
  explicit NoReadAccess(const char* file) : file_(file) {
    ::chmod(file, 0);
    if (readable()) {
      // Leaving here keeps works_ and dropped_ false: the caller sees that the file is still
      // readable, and the destructor restores the mode bits only.
      if (::syscall(SYS_capget, &header_, saved_) != 0) return;
      __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
      // Both capabilities have numbers below 32, so their bits lie in the first of the two
      // structures; the second is passed back unchanged.
      lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    // Measured by opening the file again, so a refused capset shows up as works() being false.
    works_ = !readable();
  }
  // The file ends with mode 0600 whatever it had before. The object must be gone before the test
  // reads the file back.
  ~NoReadAccess() {
    if (dropped_) (void)::syscall(SYS_capset, &header_, saved_);
    ::chmod(file_, 0600);
  }
  bool works() const { return works_; }

 private:
  bool readable() const {
    const int fd = ::open(file_, O_RDONLY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
  const char* file_;
  // Process id 0 means the calling thread. Version 3 of this interface splits each set over two
  // structures, hence the arrays of two.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
  bool works_ = false;
};

class QUilockTest : public WorkingFolder {
 protected:
  // Calling this again plays a restart: a new window on the same file and actions, with a fresh
  // spy, so locks() forgets what the earlier window sent. The spy is attached after construction,
  // so tests call start() separately to have its signal recorded.
  QUilock* make(const LockPhrases& phrases = kPhrases) {
    lock_.reset(new QUilock(&lockAction_, &passwordAction_, kFile, phrases, &helper_));
    spy_.reset(new QSignalSpy(lock_.get(), &QUilock::send_UI_lock));
    return lock_.get();
  }
  // The same page serves both directions: with no password stored a matching pair sets one, and
  // with one stored the pair must match it and removes it.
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
  // The signal's values in the order sent: true for locking, false for unlocking. An empty list
  // means that the state was never announced.
  QList<bool> locks() const {
    QList<bool> out;
    for (const auto& args : *spy_) out << args.at(0).toBool();
    return out;
  }

  QUiHelper helper_;
  QAction lockAction_{"UI Lock", nullptr};
  QAction passwordAction_{"Edit UI Lock Password", nullptr};
  // Declared after the helper and the actions, so it is destroyed before them; the window is given
  // pointers to all three.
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
  // A separate QSettings reads the file itself, so the check covers what was stored and not what
  // the window remembers.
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
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(boxes.texts, (QStringList{"Check password!", "Check password!"}));
  EXPECT_FALSE(QFile::exists(kFile));
  EXPECT_TRUE(spy_->isEmpty());
}

TEST_F(QUilockTest, RemovingNeedsTheRightPasswordAndDeletesTheFile) {
  BoxCatcher boxes;
  make();
  setPassword("Secret", "Secret");
  // The two fields agree with each other but not with the stored "Secret", so this reaches the
  // removal check and fails there, sending no signal.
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
  // The new spy has not seen the lock sent by setPassword, so the single true below comes from
  // start() reading the file.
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
    // The file was closed first, so its bytes are written out when the window reads it. The unlock
    // that follows must not add a false to the list.
    make()->start();
    unlock("abc");
    EXPECT_EQ(locks(), QList<bool>{true}) << content;
  }
}

// Damaged lock files: what cannot be read falls back (no password: unlocked;
// serial option 0), named in one log line; an unreadable password locks.
TEST_F(QUilockTest, DamagedLockFilesFallBackWithOneLogLine) {
  // The last two rows hold two faults each and still expect one line, so a start gathers its
  // findings into one message. The last row also shows the fallbacks apart: the unreadable key
  // locks while the serial option becomes 0.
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
    // An unlocked start sends nothing at all, so the expected list is empty and not one false.
    EXPECT_EQ(locks(), c.locked ? QList<bool>{true} : QList<bool>{}) << c.content;
    EXPECT_EQ(lock_->serialOption(), c.serial) << c.content;
    EXPECT_EQ(log.lines().size(), c.logLines) << c.content;
    QFile::remove(kFile);
  }
}

// A lock file that cannot be read may hold a password: the window starts
// locked, no password opens or removes it, the log says why once, and the
// file is left exactly as it was, also when the window goes.
TEST_F(QUilockTest, UnreadableLockFileKeepsTheWindowLockedAndTheFileAsItIs) {
  // The file holds a valid entry for "Secret", and the test types that very password, so a refusal
  // can only come from the file being unreadable.
  const QByteArray stored = "[UI_LOCK]\nkey=" + encryptLockPassword("Secret", kPhrases).toLatin1() + "\nserialnum=0\n";
  struct Case {
    const char* what;
    QByteArray content;  // empty: the path is a folder
    bool noPermission;
    QString why;
  } cases[] = {
      {"no read permission", stored, true, "cannot be read (Permission denied)"},
      {"a folder", {}, false, "cannot be read (it is a folder)"},
  };
  for (const Case& c : cases) {
    BoxCatcher boxes;
    if (c.content.isEmpty()) ASSERT_TRUE(QDir().mkdir(kFile));
    else writeBytes(kFile, c.content);
    {
      // Lives in the inner block so that read access is back before fileBytes() compares the
      // content below.
      std::unique_ptr<NoReadAccess> denied;
      if (c.noPermission) {
        denied = std::make_unique<NoReadAccess>(kFile);
        if (!denied->works()) {
          ADD_FAILURE() << c.what << ": the file stays readable for this test";
          continue;
        }
      }
      LogCapture log;
      make()->start();
      unlock("Secret");
      setPassword("Secret", "Secret");
      // Destroying the window here puts anything it would write or log at its end under the checks
      // that follow. The spy keeps its recorded signals after the sender is gone.
      lock_.reset();
      EXPECT_EQ(locks(), QList<bool>{true}) << c.what;
      EXPECT_EQ(boxes.texts, (QStringList{"Check password!", "Wrong password!"})) << c.what;
      EXPECT_TRUE(lockAction_.isVisible()) << c.what;
      ASSERT_EQ(log.lines().size(), 1u) << c.what << ": " << log.joined();
      EXPECT_NE(log.lines()[0].find(c.why.toStdString() + "; the interface stays locked."), std::string::npos)
          << c.what << ": " << log.lines()[0];
    }
    if (c.content.isEmpty()) {
      EXPECT_TRUE(QFileInfo(kFile).isDir()) << c.what;
      QDir().rmdir(kFile);
    } else {
      EXPECT_EQ(fileBytes(kFile), c.content) << c.what;
      QFile::remove(kFile);
    }
  }
}

// A stored password that no entry can match (not cipher text, or written
// with other phrases) keeps the window locked, is named once in the log
// and stays in the file.
TEST_F(QUilockTest, UndecryptableLockFileKeepsTheWindowLockedAndTheFileAsItIs) {
  // Encrypting "Secret" with these phrases gives well-formed cipher text that the window, built
  // with kPhrases, cannot match even when "Secret" is typed.
  const LockPhrases other{"AnotherKeyPhraseOf25Chars", "AnotherVectorPhraseOf27Char"};
  const QByteArray cases[] = {
      "[UI_LOCK]\nkey=zz\nserialnum=2\n",
      "[UI_LOCK]\nkey=312b1c8c07a07aff\n",  // half a block
      "[UI_LOCK]\nkey=" + encryptLockPassword("Secret", other).toLatin1() + "\n",
  };
  for (const QByteArray& content : cases) {
    BoxCatcher boxes;
    writeBytes(kFile, content);
    {
      LogCapture log;
      make()->start();
      unlock("Secret");
      setPassword("Secret", "Secret");
      lock_.reset();
      EXPECT_EQ(locks(), QList<bool>{true}) << content.constData();
      EXPECT_EQ(boxes.texts, (QStringList{"Check password!", "Wrong password!"})) << content.constData();
      ASSERT_EQ(log.lines().size(), 1u) << content.constData() << ": " << log.joined();
      EXPECT_NE(log.lines()[0].find("the stored password cannot be decrypted; the interface stays locked."),
                std::string::npos)
          << log.lines()[0];
    }
    // Compares the whole file byte for byte, so a dropped serialnum line or a rewritten layout
    // would also fail.
    EXPECT_EQ(fileBytes(kFile), content);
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
  // The item is checked before setPassword() shows the page a second time, so the choice has to
  // survive that. Qt::Checked has the value 2, which is the option read back after the restart.
  list->item(0)->setCheckState(Qt::Checked);
  setPassword("Secret", "Secret");
  make()->start();
  EXPECT_EQ(lock_->serialOption(), 2);
}

}  // namespace
