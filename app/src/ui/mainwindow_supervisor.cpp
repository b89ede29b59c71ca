// Supervisor mode: the menus an operator does not see (PG Settings, Serial
// Number Settings, Dump, Others) are shown until the window is locked again
// or closed. With a UI password stored, the password is asked first, on the
// UI lock's own unlock page.
#include "mainwindow.h"
#include "quilock.h"
#include "ui_mainwindow.h"

void MainWindow::on_actionSupervisor_Mode_triggered(bool on) {
  if (!on) {
    setSupervisorMode(false);
    // Back in operator mode a stored password keeps the settings locked.
    uiLock->refreshTexts();
    if (uiLock->passwordStored()) UI_lock(true);
    return;
  }
  uiLock->refreshTexts();  // reads the lock file
  if (!uiLock->passwordStored()) {
    setSupervisorMode(true);
    return;
  }
  ui->actionSupervisor_Mode->setChecked(false);  // until the password is given
  uiLock->showUnlockPage(true);
}

void MainWindow::setSupervisorMode(bool on) {
  for (QMenu* menu : {ui->menuPG_Setting, ui->menuSerial_Settings, ui->menuDump, ui->menuOthers})
    menu->menuAction()->setVisible(on);
  ui->actionSupervisor_Mode->setChecked(on);
}
