/*
 * Writes a bridge's socket and Linux names into the first item of its row, as text, as data roles
 * and as tool tip.
 */
#include "row_names.h"

#include <QStandardItem>
#include <QStringList>

#include "qtbridge/socket_names.h"

QString rowSocketPrefix(const Dlist::DEVICE_INF& device) {
  const std::string socket = Dlist::socketOf(device);
  return socket.empty() ? QString() : "[" + QString::fromStdString(socket) + "] ";
}

void showRowNames(QStandardItem* first, const Dlist::DEVICE_INF& device) {
  const QString prefix = rowSocketPrefix(device);
  // Keeps a repeated call from adding the same prefix twice. An empty prefix matches every text,
  // so an unknown socket changes nothing.
  if (!first->text().startsWith(prefix)) first->setText(prefix + first->text());
  const QString label = QString::fromStdString(Dlist::socketLabelOf(device));
  const QString port = QString::fromStdString(device.userDataString(Dlist::KEY_USB_PORT));
  first->setData(label.isEmpty() ? port : QString("%1 (USB port %2)").arg(label, port), kRowSocketRole);
  first->setData(QString::fromStdString(Dlist::linuxNamesOf(device, true)), kRowLinuxNamesRole);
  // Must follow both setData() calls, because the tool tip is built from the roles they store.
  first->setToolTip(rowNamesToolTip(first));
}

QString rowNamesToolTip(const QStandardItem* first) {
  QStringList lines;
  const QString socket = first->data(kRowSocketRole).toString();
  if (!socket.isEmpty()) lines << "Socket " + socket;
  for (const QString& name : first->data(kRowLinuxNamesRole).toString().split(' ', Qt::SkipEmptyParts))
    lines << name;
  return lines.join('\n');
}
