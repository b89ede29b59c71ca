// Collects the log lines written while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  // Lines containing `text`.
  size_t count(const std::string& text) const;
  std::string joined() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};
