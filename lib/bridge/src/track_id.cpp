/*
 * Derives a non-zero id from a clock tick that strictly increases within the process, scrambled by
 * one multiplicative generator step.
 */
#include "bridge/track_id.h"

#include <atomic>
#include <chrono>

uint32_t newTrackId() {
  constexpr uint64_t kModulus = 2147483647;
  static std::atomic<uint64_t> lastTick{0};
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  uint64_t tick = std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
  uint64_t last = lastTick.load();
  for (;;) {
    // A repeated tick or a clock set back takes last + 1 instead.
    const uint64_t next = tick > last ? tick : last + 1;
    if (lastTick.compare_exchange_weak(last, next)) {
      tick = next;
      break;
    }
  }
  uint64_t seed = (tick & 0xFFFFFFFFu) % kModulus;
  // Zero would stay zero through the multiplication.
  if (seed == 0) seed = 1;
  return static_cast<uint32_t>(seed * 16807 % kModulus);
}
