/*
 * Draws a table cell in one of three ways: a progress bar, a default cell with a badge over it, or
 * a plain default cell. The bar needs column 1 and a valid value in Qt::UserRole, with its maximum
 * in the role after it; without that value, column 1 is treated like the other text columns.
 * percent and progressText supply the bar's caption from the same roles.
 */
#include "treestyledelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "row_result.h"
#include "status_style.h"
#include "table_roles.h"

namespace {

// In a row 24 pixels high, the inset of 4 at top and bottom leaves a badge of 16.
QRect badgeRect(const QRect& cell) { return cell.adjusted(3, 4, -3, -4); }

}  // namespace

int TreeStyleDelegate::percent(const QModelIndex& index) {
  const int64_t value = index.data(Qt::UserRole).toInt();
  int64_t maximum = index.data(Qt::UserRole + 1).toInt();
  // A missing role reads as 0, so this also prevents a division by zero; paint uses the same
  // fallback to keep bar and caption in step.
  if (maximum == 0) maximum = 100;
  // The fraction is cut off: 2 of 3 gives 66. With 30000000 of 40000000 the product is 3000000000,
  // too large for 32 bits, and the result is 75.
  return static_cast<int>(value * 100 / maximum);
}

QString TreeStyleDelegate::progressText(const QModelIndex& index) {
  const QVariant wait = index.data(kRoleBridgeWaitSeconds);
  if (wait.isValid()) return QString("waiting for the bridge to return, %1 s left").arg(wait.toInt());
  return QString("%1%").arg(percent(index));
}

QSize TreeStyleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.column() == 1) return QSize(120, 24);
  if (index.column() == 2) return QSize(100, 24);
  return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 8, 24);
}

void TreeStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // The painter is shared with the other cells, so the opacity and pen set here must be undone by
  // the restore() at the end.
  painter->save();
  // A row the last run left out: its old result stays readable but faint.
  if (index.data(kRowDimmedRole).toBool()) painter->setOpacity(0.35);
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  if (index.column() == 1 && index.data(Qt::UserRole).isValid()) {
    if (item.widget) {
      int maximum = index.data(Qt::UserRole + 1).toInt();
      if (maximum == 0) maximum = 100;
      QStyleOptionProgressBar bar;
      bar.rect = badgeRect(item.rect);
      bar.minimum = 0;
      bar.maximum = maximum;
      bar.progress = index.data(Qt::UserRole).toInt();
      bar.text = progressText(index);
      bar.textVisible = true;
      bar.textAlignment = Qt::AlignCenter;
      bar.state = QStyle::State_Horizontal;
      bar.palette.setColor(QPalette::Highlight, QColor("#06B025"));
      bar.palette.setColor(QPalette::HighlightedText, Qt::white);
      item.widget->style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, item.widget);
    }
  } else if (index.column() != 0 && !index.data(Qt::DisplayRole).toString().isEmpty()) {
    const QString text = index.data(Qt::DisplayRole).toString();
    // The default painting goes first, for the background and selection; a badge then covers its
    // text, which is why the text is drawn again on top.
    QStyledItemDelegate::paint(painter, option, index);
    StatusStyle style;
    if (statusStyleFor(text, index.column(), &style)) {
      const QRect rect = badgeRect(item.rect);
      painter->fillRect(rect, style.background);
      painter->setPen(style.text);
      painter->drawText(rect, Qt::AlignCenter, text);
    }
  } else {
    QStyledItemDelegate::paint(painter, option, index);
  }
  painter->restore();
}
