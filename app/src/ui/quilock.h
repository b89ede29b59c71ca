// The UI lock window: sets, removes or checks the supervisor's password,
// which the lock file keeps encrypted, and tells the main window to lock or
// unlock its settings.
#pragma once

#include <QMap>
#include <QVariant>
#include <QWidget>

#include "lock_phrases.h"

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QUiHelper;

class QUilock : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kKey = "/UI_LOCK/key";
  static constexpr const char* kSerial = "/UI_LOCK/serialnum";

  QUilock(QAction* lockAction, QAction* passwordAction, const QString& lockFile,
          const LockPhrases& phrases, const QUiHelper* helper);

  void refreshTexts();
  // End of the main window's start-up: starts locked when a password is stored.
  void start();
  void showSetPage();
  // `forSupervisor`: the right password also grants supervisor mode.
  void showUnlockPage(bool forSupervisor = false);
  // The serial-number option as last read from the lock file (0 or 2).
  int serialOption() const;
  // A password is stored, or the lock file cannot be read (it may hold one).
  bool passwordStored() const;

 signals:
  void send_UI_lock(bool lock);
  // The password was entered on an unlock page opened for supervisor mode.
  void send_supervisor_granted();

 private slots:
  void on_password_set_lineEdit_returnPressed();
  void on_password_confirm_lineEdit_returnPressed();
  void on_password_lineEdit_returnPressed();
  void on_password_set_pushButton_clicked();
  void on_unlock_pushButton_clicked();
  void lock_fade_ou_effect();

 private:
  void buildForm();
  void readFile();
  bool writeFile();
  void removeGroup();

  QAction* lockAction_;
  QAction* passwordAction_;
  QString lockFile_;
  LockPhrases phrases_;
  const QUiHelper* helper_;
  QMap<QString, QVariant> values_;
  QString unreadable_;        // why the lock file cannot be read; empty when it was read
  QString reportedProblems_;  // the file's problems, logged once
  bool forSupervisor_ = false;

  QStackedWidget* stackedWidget = nullptr;
  QLineEdit* password_set_lineEdit = nullptr;
  QLineEdit* password_confirm_lineEdit = nullptr;
  QListWidget* check_listWidget = nullptr;
  QListWidgetItem* serialItem_ = nullptr;
  QPushButton* password_set_pushButton = nullptr;
  QLineEdit* password_lineEdit = nullptr;
  QPushButton* unlock_pushButton = nullptr;
};
