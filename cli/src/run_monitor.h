// What `run` shows while a production run goes on: on a terminal one line
// per device rewritten in place (status, percent, MB/s, time left); on
// anything else a plain line whenever a device's status changes or its
// progress passes another tenth. While a device waits for its restarted
// bridge its line says so, with the seconds left (a plain line when the
// wait starts and when it ends).
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace cli {

class RunMonitor {
 public:
  RunMonitor(std::ostream& out, bool terminal, std::vector<std::string> devices);
  void status(size_t row, const QString& text);
  void progress(size_t row, int64_t value);
  void maximum(size_t row, int64_t value);
  // The device waits for its restarted bridge, `seconds` left; -1 when the
  // wait is over.
  void bridgeWait(size_t row, int seconds);
  // Leaves the live lines in place; nothing more is drawn.
  void finish();

 private:
  struct Row {
    QString status = "-";
    int64_t value = 0;
    int64_t max = 0;
    int lastTenth = -1;
    int waitSeconds = -1;
    QElapsedTimer started;
  };
  std::string line(size_t row) const;
  void changed(size_t row, bool statusChanged);
  void redraw();

  std::ostream& out_;
  bool terminal_;
  std::vector<std::string> devices_;
  std::vector<Row> rows_;
  bool drawn_ = false;
  QElapsedTimer lastDraw_;
  bool finished_ = false;
};

}  // namespace cli
