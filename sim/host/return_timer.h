// A thread that brings restarted bridges back on time, so that their
// arrival is announced even when nobody asks the bench for anything.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench_slot.h"

namespace platform {

class ReturnTimer {
 public:
  explicit ReturnTimer(Bench& bench);
  // Stops and joins the thread.
  ~ReturnTimer();
  ReturnTimer(const ReturnTimer&) = delete;
  ReturnTimer& operator=(const ReturnTimer&) = delete;

  // A bridge went away: look again at when the next one returns. May be
  // called with a slot's mutex held.
  void wake();

 private:
  void run();

  Bench& bench_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool woken_ = false;
  std::thread thread_;
};

}  // namespace platform
