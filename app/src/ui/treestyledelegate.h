// Paints the device table: a progress bar in column 1 and coloured status
// badges in the other columns.
#pragma once

#include <QStyledItemDelegate>

class TreeStyleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // value × 100 / maximum (100 when the maximum is missing or 0), in 64 bits.
  static int percent(const QModelIndex& index);
  // The progress bar's text: the percent, or while the worker waits for
  // the restarted bridge, that wait with its seconds left.
  static QString progressText(const QModelIndex& index);
};
