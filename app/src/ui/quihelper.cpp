/*
 * Applies a style sheet and shows modal message boxes; the three box methods differ only in the
 * picture they pass through show() to makeBox().
 */
#include "quihelper.h"

#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

// Q_INIT_RESOURCE must not be used inside a namespace, so this stays a global function.
void initBatchlineResources() { Q_INIT_RESOURCE(batchline); }

QUiHelper::QUiHelper() { initBatchlineResources(); }

void QUiHelper::loadStyleSheet(QWidget* window, const QMap<int, QString>& sheets) const {
  QFile file(sheets.value(0));
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray text = file.readAll();
  const int zero = text.indexOf('\0');
  if (zero >= 0) text.truncate(zero);
  window->setStyleSheet(QString::fromLatin1(text));
}

QMessageBox* QUiHelper::makeBox(const QString& picture, const QString& text) {
  auto* box = new QMessageBox();
  box->setWindowTitle(QString());
  box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                      Qt::WindowCloseButtonHint);
  box->setIconPixmap(QPixmap(picture));
  box->setText("\n" + text);
  box->setStandardButtons(QMessageBox::Ok);
  // The box deletes itself when closed, so show() needs no delete, and a caller of makeBox() must
  // not use the pointer after that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

void QUiHelper::show(const QString& picture, const QString& text) const {
  // Blocks until the operator closes the box; code after a box call runs only then.
  makeBox(picture, text)->exec();
}

void QUiHelper::failureBox(const QString& text) const { show(":/qmsgbox/image/Fail_icon.png", text); }
void QUiHelper::successBox(const QString& text) const { show(":/qmsgbox/image/Success_icon.png", text); }
void QUiHelper::warningBox(const QString& text) const { show(":/qmsgbox/image/Warning_icon.png", text); }
