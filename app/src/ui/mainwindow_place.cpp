// The window's size and position across starts: put back where the
// operator left it, on a screen that is there; the first time, made big
// enough to show every bridge of the first search.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <algorithm>

#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "window_place.h"

namespace {

QList<QRect> availableScreens() {
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

// Wide enough for the wait note of a restarted bridge.
constexpr int kProgressWidth = 300;

// Room for the title bar and borders, which a window not yet shown
// cannot measure.
QMargins frameOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inside = window.geometry();
  if (frame != inside) {
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
  }
  return QMargins(8, 32, 8, 8);
}

}  // namespace

void MainWindow::restoreWindowPlace() {
  WindowPlace place;
  fitToRowsPending_ = !loadWindowPlace(toolSettings, &place);
  if (fitToRowsPending_) return;
  setGeometry(placedOnScreens(place.geometry, availableScreens(), frameOf(*this)));
  if (place.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::storeWindowPlace() {
  WindowPlace place;
  place.maximized = isMaximized();
  place.geometry = place.maximized ? normalGeometry() : geometry();
  saveWindowPlace(toolSettings, place);
}

// Grows (never shrinks) the window so that the table shows all its rows
// and every column at its width, within the screen it is on.
void MainWindow::fitToDeviceRows() {
  if (!fitToRowsPending_ || deviceModel->rowCount() == 0) return;
  fitToRowsPending_ = false;
  QTreeView* view = ui->treeView;
  const int rows = deviceModel->rowCount();
  int rowsHeight = 0;
  for (int row = 0; row < rows; ++row) rowsHeight += view->sizeHintForRow(row);
  int columnsWidth = kProgressWidth + view->indentation();
  for (int column = 0; column < deviceModel->columnCount(); ++column)
    if (column != 1) columnsWidth += view->header()->sectionSize(column);
  const int extraHeight = rowsHeight - view->viewport()->height();
  const int extraWidth = columnsWidth - view->viewport()->width();
  if (extraHeight <= 0 && extraWidth <= 0) return;
  QRect wanted = geometry();
  wanted.setHeight(wanted.height() + std::max(0, extraHeight) + 2);
  wanted.setWidth(wanted.width() + std::max(0, extraWidth) + 2);
  setGeometry(placedOnScreens(wanted, availableScreens(), frameOf(*this)));
}
