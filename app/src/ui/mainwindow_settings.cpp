// The tool settings file and the window: its bits and selections applied
// to the actions and lists at start-up, and taken back before each run and
// at exit.
#include <QComboBox>
#include <QLineEdit>

#include "mainwindow.h"
#include "qconfsettings.h"
#include "qdirfilter.h"
#include "ui_mainwindow.h"

namespace {

// Each row ties a checkable action to one bit through member pointers. Loading and storing walk
// the same table, so a new persistent action needs just one row and both directions agree on its
// bit.
struct BitAction {
  uint32_t ToolSettingsData::*word;
  int bit;
  QAction* Ui::MainWindow::*action;
};

// The step and option actions and the bits that hold them.
const BitAction kBits[] = {
    {&ToolSettingsData::UpdateSettings, 0, &Ui::MainWindow::actionUpdate_Parallel},
    {&ToolSettingsData::UpdateSettings, 1, &Ui::MainWindow::actionBinGD},
    {&ToolSettingsData::UpdateSettings, 8, &Ui::MainWindow::actionStep_Fwupdate},
    {&ToolSettingsData::UpdateSettings, 9, &Ui::MainWindow::actionStep_PG},
    {&ToolSettingsData::UpdateSettings, 10, &Ui::MainWindow::actionBurn_CDROM},
    {&ToolSettingsData::UpdateSettings, 11, &Ui::MainWindow::actionStep_Disk},
    {&ToolSettingsData::UpdateSettings, 12, &Ui::MainWindow::actionWrite_MBR},
    {&ToolSettingsData::UpdateSettings, 13, &Ui::MainWindow::actionStep_PreloadFiles},
    {&ToolSettingsData::UpdateSettings, 16, &Ui::MainWindow::actionRewrite_All},
    {&ToolSettingsData::PGSettings, 8, &Ui::MainWindow::actionSerial_inc},
    {&ToolSettingsData::PGSettings, 9, &Ui::MainWindow::actionSerial_barcode},
    {&ToolSettingsData::PGSettings, 16, &Ui::MainWindow::actionWrite_UUID},
    {&ToolSettingsData::PGSettings, 17, &Ui::MainWindow::actionDisconn_Force_USB2},
    {&ToolSettingsData::CSV, 0, &Ui::MainWindow::actionGen_csv},
};

// The position is the bit number in ViewSettings, so the order here is part of the stored format.
QAction* Ui::MainWindow::*const kViews[] = {
    &Ui::MainWindow::actionView_cfg, &Ui::MainWindow::actionView_fwflash, &Ui::MainWindow::actionView_fwgolden,
    &Ui::MainWindow::actionView_iso, &Ui::MainWindow::actionView_img,     &Ui::MainWindow::actionView_preload};

// The position is cast to FileType when selections are loaded and stored, so the order must follow
// that enum's values.
QString ToolSettingsData::*const kSelections[] = {
    &ToolSettingsData::CfgSel, &ToolSettingsData::FwFlashBinSel, &ToolSettingsData::FwGoldenBinSel,
    &ToolSettingsData::IsoSel, &ToolSettingsData::ImgSel,        &ToolSettingsData::PreloadSel};

bool bitOf(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Changes one bit and keeps the others: 0x100 with bit 1 switched on becomes 0x102.
void setBit(uint32_t& word, int bit, bool on) {
  if (on)
    word |= 1u << bit;
  else
    word &= ~(1u << bit);
}

}  // namespace

void MainWindow::applyToolSettings() {
  toolSettings.load();
  ToolSettingsData& d = toolSettings.data;
  for (const BitAction& b : kBits) (ui->*b.action)->setChecked(bitOf(d.*b.word, b.bit));
  // These two actions have no bit of their own. They show the opposite of bits 0 and 1, so they
  // are set after the loop has applied those bits.
  ui->actionUpdate_Serial->setChecked(!ui->actionUpdate_Parallel->isChecked());
  ui->actionBinNM->setChecked(!ui->actionBinGD->isChecked());
  // Emitting the signal directly reaches the connected slots even when the value equals the
  // action's current state, where setChecked would stay silent.
  for (int i = 0; i < 6; ++i) emit(ui->*kViews[i])->toggled(bitOf(d.ViewSettings, i));
  // A stored path that no longer exists is ignored by setSelection, and the list then keeps its
  // default folder.
  for (int kind = 0; kind < 6; ++kind) dirFilter->setSelection(FileType(kind), QFileInfo(d.*kSelections[kind]));
  confSettings->partition_comboBox->setCurrentText(d.DiskPartition);
  confSettings->format_comboBox->setCurrentText(d.DiskFormat);
  confSettings->volume_name_lineEdit->setText(d.DiskVolLabel);
}

void MainWindow::storeToolSettings() {
  // Loaded again first, so that bits without a row in the tables are carried over by the save.
  toolSettings.load();
  ToolSettingsData& d = toolSettings.data;
  for (const BitAction& b : kBits) setBit(d.*b.word, b.bit, (ui->*b.action)->isChecked());
  for (int i = 0; i < 6; ++i) setBit(d.ViewSettings, i, (ui->*kViews[i])->isChecked());
  // Bit 0 is switched on at every store, whatever the window shows. applyToolSettings does not
  // read it.
  setBit(d.PGSettings, 0, true);
  // A list without an entry gives an empty path, which replaces the stored selection.
  for (int kind = 0; kind < 6; ++kind) d.*kSelections[kind] = dirFilter->selectionPath(FileType(kind));
  d.DiskPartition = confSettings->partition_comboBox->currentText();
  d.DiskFormat = confSettings->format_comboBox->currentText();
  d.DiskVolLabel = confSettings->volume_name_lineEdit->text();
  toolSettings.save();
}
