// Ctrl-C during a long command: the first SIGINT or SIGTERM is handed to
// the Qt thread, which can end the work at a safe point (a bridge cut off
// in the middle of a flash write would be left half-written); a second one
// ends the process at once, as usual.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace cli {

class InterruptWatch {
 public:
  // `onFirst` runs on the calling thread's event loop, once.
  explicit InterruptWatch(std::function<void(int signal)> onFirst);
  // Puts back the handling it found.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  std::function<void(int)> onFirst_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool fired_ = false;
};

}  // namespace cli
