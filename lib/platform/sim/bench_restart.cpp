/*
 * Plays out a bridge restart in two steps. takeOffIfRestarting() marks the slot away and sets its
 * return time; bringBackReturned() later restores the slots whose time has come. Nothing runs by
 * itself, so a slot returns only when the latter is called.
 */
#include "bench_restart.h"

#include <algorithm>

namespace platform {

void takeOffIfRestarting(BenchSlot& slot) {
  if (!slot.bridge.takeRestartRequest()) return;
  slot.away = true;
  slot.returnsAt = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(slot.bridge.config().restart.delayMs);
}

void bringBackReturned(Bench& bench) {
  const auto now = std::chrono::steady_clock::now();
  for (const auto& slot : bench) {
    bool wantsNewNumber = false;
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      const sim::RestartBehaviour& recipe = slot->bridge.config().restart;
      if (!slot->away || recipe.neverReturns || now < slot->returnsAt) continue;
      wantsNewNumber = recipe.newDeviceNumber;
    }
    uint32_t highest = 0;
    if (wantsNewNumber) {
      for (const auto& other : bench) {
        // This loop also visits the slot itself, so its lock must have been released above;
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(other->mutex);
        highest = std::max(highest, other->deviceNumber);
      }
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    // The lock was free for a while, and another caller may have brought the slot back already.
    if (!slot->away) continue;
    if (wantsNewNumber) {
      // With numbers 0, 1 and 2 on the bench, the returning slot gets 3.
      slot->deviceNumber = highest + 1;
      slot->path = physicalDrivePath(slot->deviceNumber);
    }
    slot->bridge.restart();
    slot->persist();  // what it runs now
    ++slot->generation;
    slot->away = false;
  }
}

}  // namespace platform
