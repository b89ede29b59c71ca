/*
 * Shows the progress of several devices, one row each. The callbacks store a value in their row
 * and, except for maximum, pass on to changed, which redraws the whole table on a terminal or
 * appends a single line elsewhere.
 */
#include "run_monitor.h"

#include <cstdio>
#include <ostream>

namespace cli {

RunMonitor::RunMonitor(std::ostream& out, bool terminal, std::vector<std::string> devices)
    : out_(out), terminal_(terminal), devices_(std::move(devices)), rows_(devices_.size()) {}

std::string RunMonitor::line(size_t row) const {
  const Row& r = rows_[row];
  const int percent = r.max > 0 ? int(std::min<int64_t>(100, r.value * 100 / r.max)) : 0;
  char text[256];
  const double seconds = r.started.isValid() ? r.started.elapsed() / 1000.0 : 0;
  const double rate = seconds > 0 ? r.value / seconds : 0;  // units are bytes for the image steps
  std::string left = "-";
  // With 30 of 100 MB done in 10 seconds the rate is 3 MB/s, and the remaining 70 MB give "23s".
  if (rate > 0 && r.max > r.value && r.status == "UPDATING") {
    left = std::to_string(int64_t((r.max - r.value) / rate)) + "s";
  }
  std::snprintf(text, sizeof text, "%-22s %-8s %3d%% %8.2f MB/s  left %s", devices_[row].c_str(),
                r.status.toUtf8().constData(), percent, rate / 1e6, left.c_str());
  if (r.waitSeconds < 0) return text;
  return std::string(text) + "  waiting for the bridge to return, " + std::to_string(r.waitSeconds) + "s left";
}

void RunMonitor::redraw() {
  // Moves the cursor back up over the previous table; the first time there is none.
  if (drawn_) out_ << "\033[" << rows_.size() << "F";
  for (size_t i = 0; i < rows_.size(); ++i) out_ << "\033[2K" << line(i) << "\n";
  out_.flush();
  drawn_ = true;
}

void RunMonitor::changed(size_t row, bool statusChanged) {
  if (finished_ || row >= rows_.size()) return;
  if (terminal_) {
    // Limits redraws to one per 100 ms, but a status change is shown at once.
    if (!statusChanged && lastDraw_.isValid() && lastDraw_.elapsed() < 100) return;
    lastDraw_.start();
    redraw();
    return;
  }
  Row& r = rows_[row];
  const int tenth = r.max > 0 ? int(std::min<int64_t>(10, r.value * 10 / r.max)) : 0;
  // Without a terminal, progress prints only on reaching another tenth: 19% to 20% does, 20% to
  // 29% does not.
  if (r.status == "-" || (!statusChanged && tenth == r.lastTenth)) return;
  r.lastTenth = tenth;
  // One write per line: --trace lines from the workers' threads share the
  // stream and must not land inside it.
  const std::string text = line(row) + "\n";
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
}

void RunMonitor::status(size_t row, const QString& text) {
  if (row >= rows_.size()) return;
  // The rate and the time left are measured from this moment.
  if (text == "UPDATING") rows_[row].started.start();
  rows_[row].status = text;
  changed(row, true);
}

void RunMonitor::progress(size_t row, int64_t value) {
  if (row >= rows_.size()) return;
  rows_[row].value = value;
  changed(row, false);
}

void RunMonitor::maximum(size_t row, int64_t value) {
  if (row >= rows_.size()) return;
  // Draws nothing itself; the new maximum shows with the next change.
  rows_[row].max = value;
}

void RunMonitor::bridgeWait(size_t row, int seconds) {
  if (row >= rows_.size()) return;
  // Negative seconds mean no wait. Only its start and end count as a status change, so the
  // countdown does not fill a log.
  const bool startsOrEnds = (rows_[row].waitSeconds < 0) != (seconds < 0);
  rows_[row].waitSeconds = seconds;
  changed(row, startsOrEnds);
}

// Later callbacks still update their rows but print nothing.
void RunMonitor::finish() { finished_ = true; }

}  // namespace cli
