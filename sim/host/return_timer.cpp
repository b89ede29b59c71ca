/*
 * Runs a thread that brings back due bridges, then sleeps until the next return time, or without
 * limit when none is pending, until wake() or the destructor interrupts it.
 */
#include "return_timer.h"

#include "bench_restart.h"

namespace platform {

ReturnTimer::ReturnTimer(Bench& bench) : bench_(bench), thread_([this] { run(); }) {}

ReturnTimer::~ReturnTimer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReturnTimer::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

void ReturnTimer::run() {
  for (;;) {
    // Slot mutexes are taken without ours: wake() comes with one held.
    bringBackReturned(bench_);
    const auto next = nextReturn(bench_);
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag keeps a wake() that came after nextReturn() but before this wait from being lost.
    const auto interrupted = [this] { return stopping_ || woken_; };
    if (next) changed_.wait_until(lock, *next, interrupted);
    else changed_.wait(lock, interrupted);
    if (stopping_) return;
    woken_ = false;
  }
}

}  // namespace platform
