// The window's menus, tool bar and file rows: which entries are shown, the
// logo, and the View menu's row toggles.
#include <QFile>
#include <QLabel>
#include <QStyledItemDelegate>

#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::setupActions() {
  // As separators these three entries become headings inside their menu and can no longer be
  // triggered.
  for (QAction* section : {ui->actionUpdate_Mode, ui->actionUpdate_From, ui->actionUpdate_Steps})
    section->setSeparator(true);
  ui->GroupUpdateMode->setVisible(false);
  ui->GroupBinMode->setVisible(false);
  ui->actionDisconn_Force_USB2->setVisible(false);
  setSupervisorMode(false);  // operator mode
  QComboBox* boxes[] = {ui->device_select_comboBox, ui->cfg_comboBox,     ui->bin_normal_comboBox,
                        ui->bin_golden_comboBox,    ui->iso_sel_comboBox, ui->img_sel_comboBox};
  // The view does not take ownership of a delegate, so each box is made its parent and deletes it.
  for (QComboBox* box : boxes) box->setItemDelegate(new QStyledItemDelegate(box));
}

void MainWindow::setupToolBar() {
  auto* spacer = new QLabel(ui->toolBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The empty label takes all the spare width, which pushes the logo to the far end of the bar.
  ui->toolBar->addWidget(spacer);
  auto* logo = new QLabel(ui->toolBar);
  logo->setObjectName("logo_label");
  // The path is relative to the working folder; a picture there replaces the built-in one.
  if (QFile::exists("./Logo.png")) {
    logo->setStyleSheet("padding:25px 5px 5px 0px");
    logo->setPixmap(QPixmap("./Logo.png").scaledToHeight(40, Qt::SmoothTransformation));
  } else {
    logo->setPixmap(QPixmap(":/icon/icon_src/Norvant70.png"));
  }
  logo->setContentsMargins(0, 0, 8, 0);
  // Measured only after the style, picture and margins are set, since all of them count in the
  // size hint.
  logo->setMinimumWidth(logo->sizeHint().width());
  ui->toolBar->addWidget(logo);
}

// Rows 1..6 of the file grid: label, list and folder button.
void MainWindow::showRow(int row, bool visible) {
  for (int column = 0; column < 3; ++column) {
    QLayoutItem* item = ui->combo_gridLayout->itemAtPosition(row, column);
    // A grid cell may be empty, or hold a layout or spacer without a widget.
    if (item && item->widget()) item->widget()->setVisible(visible);
  }
}

void MainWindow::on_actionView_cfg_toggled(bool visible) {
  // When the menu itself caused the call the mark already matches, so setting it again emits
  // nothing and the slot does not loop.
  ui->actionView_cfg->setChecked(visible);
  showRow(1, visible);
}

void MainWindow::on_actionView_fwflash_toggled(bool visible) {
  ui->actionView_fwflash->setChecked(visible);
  showRow(2, visible);
}

void MainWindow::on_actionView_fwgolden_toggled(bool visible) {
  ui->actionView_fwgolden->setChecked(visible);
  showRow(3, visible);
}

void MainWindow::on_actionView_iso_toggled(bool visible) {
  ui->actionView_iso->setChecked(visible);
  showRow(4, visible);
  ui->actionBurn_CDROM->setVisible(visible);
  // A step left checked while hidden would still count in update_parameter_check, which refuses a
  // run without an iso file. Showing the row again does not check it.
  if (!visible) ui->actionBurn_CDROM->setChecked(false);
}

void MainWindow::on_actionView_img_toggled(bool visible) {
  ui->actionView_img->setChecked(visible);
  showRow(5, visible);
  ui->actionWrite_MBR->setVisible(visible);
  if (!visible) ui->actionWrite_MBR->setChecked(false);
}

void MainWindow::on_actionView_preload_toggled(bool visible) {
  // This mark also decides whether the next device selection searches for preload files.
  ui->actionView_preload->setChecked(visible);
  showRow(6, visible);
  ui->actionStep_PreloadFiles->setVisible(visible);
}

void MainWindow::on_actionSave_settings_toggled(bool) {}
