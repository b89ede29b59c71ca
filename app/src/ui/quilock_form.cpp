// The widgets of the UI lock window.
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "quilock.h"

namespace {

// The object name is not decoration: connectSlotsByName() finds the edit by it. The parent owns
// the edit, and a minWidth of 0 sets no lower limit.
QLineEdit* passwordEdit(QWidget* parent, const char* name, int minWidth) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMinimumWidth(minWidth);
  return edit;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Builds two pages and then connects them. The order in which they are added gives their index,
// and the rest of the class relies on it: 0 sets or removes the password, 1 unlocks.
void QUilock::buildForm() {
  setObjectName("UILock");
  setWindowTitle("UILock");
  resize(307, 187);
  setWindowIcon(QIcon(":/icon/icon_src/flash-drive.png"));
  setStyleSheet("font: 9pt \"Segoe UI\";");
  auto* layout = new QVBoxLayout(this);
  stackedWidget = new QStackedWidget(this);
  stackedWidget->setObjectName("stackedWidget");
  layout->addWidget(stackedWidget);

  // Created without a parent; the stacked widget takes ownership when the page is added.
  auto* page0 = new QWidget;
  page0->setObjectName("page_0");
  auto* grid0 = new QGridLayout(page0);
  password_set_lineEdit = passwordEdit(page0, "password_set_lineEdit", 180);
  password_confirm_lineEdit = passwordEdit(page0, "password_confirm_lineEdit", 0);
  grid0->addWidget(label(page0, "password_set_label", "Password"), 0, 0);
  grid0->addWidget(password_set_lineEdit, 0, 1);
  grid0->addWidget(label(page0, "password_confirm_label", "Confirm"), 1, 0);
  grid0->addWidget(password_confirm_lineEdit, 1, 1);
  // A list with a single item serves as a check box. The height limit keeps it to about one row,
  // and the style sheet hides the list's frame and background.
  check_listWidget = new QListWidget(page0);
  check_listWidget->setObjectName("check_listWidget");
  check_listWidget->setStyleSheet("background: transparent; border: none;");
  check_listWidget->setMaximumHeight(26);
  serialItem_ = new QListWidgetItem("Enable \"Serial Num\"", check_listWidget);
  serialItem_->setFlags(serialItem_->flags() | Qt::ItemIsUserCheckable);
  // The initial state is needed: an item without one shows no box, even with the checkable flag.
  serialItem_->setCheckState(Qt::Unchecked);
  grid0->addWidget(check_listWidget, 2, 0, 1, 2);
  password_set_pushButton = new QPushButton("Set Password", page0);
  password_set_pushButton->setObjectName("password_set_pushButton");
  password_set_pushButton->setMinimumWidth(238);
  password_set_pushButton->setShortcut(QKeySequence("Return"));
  grid0->addWidget(password_set_pushButton, 3, 0, 1, 2, Qt::AlignCenter);
  stackedWidget->addWidget(page0);

  auto* page1 = new QWidget;
  page1->setObjectName("page_1");
  auto* grid1 = new QGridLayout(page1);
  password_lineEdit = passwordEdit(page1, "password_lineEdit", 180);
  grid1->addWidget(label(page1, "label_4", "Password"), 0, 0);
  grid1->addWidget(password_lineEdit, 0, 1);
  unlock_pushButton = new QPushButton("Unlock", page1);
  unlock_pushButton->setObjectName("unlock_pushButton");
  grid1->addWidget(unlock_pushButton, 1, 0, 1, 2, Qt::AlignCenter);
  stackedWidget->addWidget(page1);

  // Must come last, since it searches the children that exist now. It matches slots by name:
  // on_unlock_pushButton_clicked() gets the clicked() signal of the child named
  // "unlock_pushButton". Renaming one without the other leaves the button dead.
  QMetaObject::connectSlotsByName(this);
}
