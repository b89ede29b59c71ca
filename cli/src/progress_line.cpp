/*
 * Rewrites one line in place, and only when the whole percentage changes, so frequent calls print
 * little.
 */
#include "progress_line.h"

#include <ostream>

namespace cli {

ProgressLine::ProgressLine(std::ostream& out, std::string label)
    : out_(out), label_(std::move(label)) {}

ProgressLine::~ProgressLine() {
  // Still -1 when nothing was printed, and then no line break is owed.
  if (lastPercent_ >= 0) out_ << "\n";
}

void ProgressLine::operator()(uint64_t done, uint64_t total) {
  // A total of 0 counts as complete; 1 of 3 gives 33.
  const int percent = total ? static_cast<int>(done * 100 / total) : 100;
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  out_ << "\r" << label_ << ": " << percent << "% (" << done << " of " << total << " bytes)"
       << std::flush;
}

}  // namespace cli
