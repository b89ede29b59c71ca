#include "qt_app.h"

#include <QCoreApplication>

namespace cli {

void ensureQtApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "batchline-cli";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, like the program's own application object.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

}  // namespace cli
