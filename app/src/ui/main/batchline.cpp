// `batchline`: the operator's window on this machine's bridges. It takes
// no options.
#include <QApplication>

#include "mainwindow.h"
#include "platform/host.h"
#include "platform/linux_host.h"
#include "qtbridge/qt_log_output.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  installQtLogOutput();
  platform::installHost(platform::createLinuxHost());
  MainWindow window(argc, argv);
  window.show();
  return app.exec();
}
