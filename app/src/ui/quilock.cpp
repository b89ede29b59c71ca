/*
 * Runs the password window on top of the lock file. The file is read again before a password is
 * set, removed or checked, so values_ is only a working copy: readFile() fills it, the set slot
 * adds to it and writeFile() stores it. After a change the slot reads the file once more and lets
 * the result, not the write call, decide which message and lock signal follow. refreshTexts() then
 * fits the labels and actions to what is stored.
 */
#include "quilock.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include "bridge/log.h"
#include "lock_password.h"
#include "qini.h"
#include "quihelper.h"
#include "settings_path.h"

QUilock::QUilock(QAction* lockAction, QAction* passwordAction, const QString& lockFile,
                 const LockPhrases& phrases, const QUiHelper* helper)
    : QWidget(nullptr),
      lockAction_(lockAction),
      passwordAction_(passwordAction),
      lockFile_(lockFile),
      phrases_(phrases),
      helper_(helper) {
  buildForm();
}

// A lock file that cannot be read, or whose password cannot be decrypted,
// keeps the window locked and is left as it is: the password may still be
// in it. A serial option that cannot be read is 0. What was not understood
// is named once in the log.
void QUilock::readFile() {
  QIni ini(lockFile_);
  values_.clear();
  unreadable_ = ini.readProblem();
  QStringList locking, ignored;
  if (!unreadable_.isEmpty()) locking << "cannot be read (" + unreadable_ + ")";
  // values_ uses the constants as keys, with their leading slash. allKeys() returns names without
  // it, which is why the check for unknown keys below adds "/" before comparing.
  for (const char* key : {kKey, kSerial}) {
    const QVariant value = ini.value(key);
    if (value.isValid()) values_.insert(key, value);
  }
  // This only adds to the log text. The key stays in values_, and that alone makes
  // passwordStored() true and keeps the window locked.
  if (values_.contains(kKey) && !lockPasswordDecryptable(values_.value(kKey).toString(), phrases_))
    locking << "the stored password cannot be decrypted";
  bool number = true;
  // The accepted range is 0 to 2, the values of Qt::CheckState. A stored "2" is kept, "7" or "abc"
  // is dropped and reported, and a missing option counts as 0 without a report.
  const int serial = values_.contains(kSerial) ? values_.value(kSerial).toString().toInt(&number) : 0;
  if (!number || serial < Qt::Unchecked || serial > Qt::Checked) {
    values_.remove(kSerial);
    ignored << "serialnum unreadable";
  }
  for (const QString& key : ini.allKeys()) {
    if ("/" + key != kKey && "/" + key != kSerial) ignored << "unknown key " + key;
  }
  if (ini.status() != QSettings::NoError) ignored << "the file unreadable";
  QStringList parts;
  if (!locking.isEmpty()) parts << locking.join(", ") + "; the interface stays locked.";
  if (!ignored.isEmpty()) parts << ignored.join(", ") + "; ignored.";
  const QString report = parts.join(" ");
  // Nearly every action in the window reads the file, so a report is logged only when its text
  // changes. A read without problems clears it.
  if (!report.isEmpty() && report != reportedProblems_)
    BL_WLOG(LOG_WARNING, L"Lock file %ls: %ls", lockFile_.toStdWString().c_str(), report.toStdWString().c_str());
  reportedProblems_ = report;
}

bool QUilock::passwordStored() const { return values_.contains(kKey) || !unreadable_.isEmpty(); }

int QUilock::serialOption() const {
  bool ok = false;
  const int value = values_.value(kSerial).toInt(&ok);
  return ok ? value : 0;
}

// The file holds a password: it is created readable and writable by its
// owner only before anything is written into it, and the atomic rewrite
// keeps those permissions.
bool QUilock::writeFile() {
  const QString path = guardedSettingsPath(lockFile_);
  if (path.isEmpty()) return false;
  if (!QFile::exists(path)) {
    QFile create(path);
    // NewOnly makes the open fail if the file has appeared since the check, so an existing file is
    // never truncated here.
    if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    create.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  QIni ini(lockFile_);
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) ini.setValue(it.key(), it.value());
  // QSettings writes lazily; without sync() the status below could not show a failed write.
  ini.sync();
  return ini.status() == QSettings::NoError;
}

// The inner block destroys the QIni before the method returns. That writes the removal out, and
// deletes the file if no other key is left, so the caller's next readFile() sees the result.
void QUilock::removeGroup() {
  {
    QIni ini(lockFile_);
    ini.remove("UI_LOCK");
  }
  values_.clear();
}

void QUilock::refreshTexts() {
  readFile();
  const bool stored = passwordStored();
  const QString word = stored ? "Remove" : "Set";
  check_listWidget->setEnabled(!stored);
  // Page 1 is the unlock page. It needs only its title; the actions and the set button keep their
  // earlier texts.
  if (stackedWidget->currentIndex() == 1) {
    setWindowTitle("Enter password");
    return;
  }
  setWindowTitle(QString("%1 password").arg(word));
  passwordAction_->setText(QString("%1 UI Password").arg(word));
  password_set_pushButton->setText(QString("%1 Password").arg(word));
  lockAction_->setVisible(stored);
}

void QUilock::start() {
  refreshTexts();
  readFile();
  if (passwordStored()) emit send_UI_lock(true);
}

void QUilock::showSetPage() {
  // The page is switched first because refreshTexts() chooses the title by the current page.
  stackedWidget->setCurrentIndex(0);
  refreshTexts();
  password_set_lineEdit->setFocus();
  readFile();
  // Without a stored option the tick stays as the operator last left it.
  if (values_.contains(kSerial))
    serialItem_->setCheckState(static_cast<Qt::CheckState>(serialOption()));
  show();
}

void QUilock::showUnlockPage(bool forSupervisor) {
  forSupervisor_ = forSupervisor;
  stackedWidget->setCurrentIndex(1);
  refreshTexts();
  show();
}

void QUilock::on_password_set_lineEdit_returnPressed() { password_confirm_lineEdit->setFocus(); }
// animateClick() ends in the button's clicked() signal, so Return and the mouse run the same slot.
void QUilock::on_password_confirm_lineEdit_returnPressed() { password_set_pushButton->animateClick(100); }
void QUilock::on_password_lineEdit_returnPressed() { unlock_pushButton->animateClick(100); }
void QUilock::lock_fade_ou_effect() {}

void QUilock::on_password_set_pushButton_clicked() {
  const QString first = password_set_lineEdit->text();
  const QString second = password_confirm_lineEdit->text();
  // Both fields are emptied before the outcome is known, so no typed password stays in the window.
  password_set_lineEdit->clear();
  password_confirm_lineEdit->clear();
  if (first != second || first.isEmpty()) {
    helper_->failureBox("Check password!");
  } else {
    readFile();
    // One button serves both ways: with a password stored the entry must match it and removes it,
    // otherwise the entry becomes the new password.
    if (passwordStored()) {
      if (checkLockPassword(values_.value(kKey).toString(), first, phrases_)) {
        removeGroup();
        readFile();
        if (passwordStored()) {
          helper_->failureBox("Try again!");
        } else {
          helper_->successBox("Password removed.");
          emit send_UI_lock(false);
          close();
        }
      } else {
        helper_->failureBox("Wrong password!");
      }
    } else {
      const QString cipher = encryptLockPassword(first, phrases_);
      // An empty cipher means there is nothing to store. The file is left alone, and the read
      // below finds no password and leads to "Password not set."
      if (!cipher.isEmpty()) {
        values_.insert(kKey, cipher);
        values_.insert(kSerial, static_cast<int>(serialItem_->checkState()));
        if (!writeFile())
          BL_WLOG(LOG_CRITICAL, L"UI lock file %ls could not be written.", lockFile_.toStdWString().c_str());
      }
      readFile();
      if (passwordStored()) {
        helper_->successBox("Password set.");
        emit send_UI_lock(true);
        close();
      } else {
        helper_->failureBox("Password not set.");
      }
    }
  }
  refreshTexts();
}

void QUilock::on_unlock_pushButton_clicked() {
  const QString entered = password_lineEdit->text();
  password_lineEdit->clear();
  readFile();
  // An empty entry is refused before the stored password is looked at.
  if (!entered.isEmpty() && checkLockPassword(values_.value(kKey).toString(), entered, phrases_)) {
    emit send_UI_lock(false);
    if (forSupervisor_) emit send_supervisor_granted();
    // The request is used up by one successful unlock. A wrong password leaves it set for the next
    // try.
    forSupervisor_ = false;
    close();
  } else {
    helper_->failureBox("Check password!");
  }
  refreshTexts();
}
