#include "qtbridge/qt_log_output.h"

#include <QMessageLogContext>
#include <QString>

#include "bridge/log.h"

void installQtLogOutput() {
  setLogMessageOutput([](const std::string& line) {
    // A debug message with no file, no function, line 0 and the category
    // "default"; the line keeps its line break.
    const QMessageLogContext context(nullptr, 0, nullptr, "default");
    qt_message_output(QtDebugMsg, context, QString::fromUtf8(line.data(), int(line.size())));
  });
}
