/*
 * Puts a callback in place that appends each log line to a list until destruction; the mutex lets
 * other threads log while a test reads.
 */
#include "log_capture.h"

#include "bridge/log.h"

LogCapture::LogCapture() {
  setLogMessageOutput([this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  });
}

// The callback holds `this`, so it is removed before the members go.
LogCapture::~LogCapture() { setLogMessageOutput({}); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

size_t LogCapture::count(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  // Adds 0 or 1 per line, however often the text occurs in it.
  for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
  return n;
}

std::string LogCapture::joined() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const std::string& line : lines_) all += line;
  return all;
}
