// One progress line for long device work: rewritten in place ("\r") as the
// percentage changes, ended by a line break when the work stops.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cli {

class ProgressLine {
 public:
  // Prints "\r<label>: <percent>% (<done> of <total> bytes)".
  ProgressLine(std::ostream& out, std::string label);
  ~ProgressLine();

  void operator()(uint64_t done, uint64_t total);

 private:
  std::ostream& out_;
  std::string label_;
  int lastPercent_ = -1;
};

}  // namespace cli
