/*
 * Builds the two signs of a locked window: the marked title text and a status bar label.
 */
#include "lock_indicator.h"

#include <QLabel>
#include <QStatusBar>

namespace {
const QString kMarker = QStringLiteral(" [UI locked]");
}

QString titleWithLockMarker(const QString& title, bool locked) {
  QString plain = title;
  // Removing the marker first keeps it from piling up when a locked title is marked again.
  plain.remove(kMarker);
  return locked ? plain + kMarker : plain;
}

QLabel* makeLockIndicator(QStatusBar* bar) {
  auto* label = new QLabel(bar);
  label->setObjectName("uiLock_label");
  label->setTextFormat(Qt::RichText);
  label->setText("<img src=\":/icon/icon_src/locked_64.png\" width=\"16\" height=\"16\"> UI locked");
  label->setToolTip("The settings are locked. Devices can still be searched and updated.");
  label->setStyleSheet("color: black");  // not the colour of the latest message
  // Hidden explicitly, so that showing the bar does not show the label too.
  label->hide();
  bar->addPermanentWidget(label);
  return label;
}
