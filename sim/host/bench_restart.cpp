/*
 * Moves slots off and onto the bench by the steady clock. One step stamps a slot with the time it
 * is due (returnsAt or plugsInAt), and bringBackReturned later compares the stamps with the
 * present time and runs the slot's own transitions. nextReturn gives the earliest stamp, so that a
 * caller knows how long it can wait. Locks are held for one slot at a time, so state is tested
 * again after each gap.
 */
#include "bench_restart.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

void takeOffIfRestarting(BenchSlot& slot) {
  // Taking the request is the test itself, so without one the slot stays untouched.
  if (!slot.bridge.takeRestartRequest()) return;
  const sim::BridgeConfig& config = slot.bridge.config();
  // Widened to 64 bits before the addition, so that two large delays cannot wrap to a short one.
  slot.returnsAt = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(uint64_t(config.restart.delayMs) + config.timing.restartMs);
  slot.goAway();
}

void startPlugInClock(Bench& bench) {
  const auto now = std::chrono::steady_clock::now();
  for (const auto& slot : bench) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    const std::optional<uint32_t> after = slot->bridge.config().plugInMs;
    // A slot that already has a time keeps it, so a second call does not push the plug-in back.
    if (after && slot->unplugged && !slot->plugsInAt) slot->plugsInAt = now + std::chrono::milliseconds(*after);
  }
}

namespace {

// Collects the due slots first and plugs them in afterwards, since bench order need not be time
// order: slots 0 and 1 due at 500 and 200 ms are plugged in as 1, then 0. Equal times fall back to
// the index.
void plugInDue(Bench& bench, std::chrono::steady_clock::time_point now) {
  std::vector<std::pair<std::chrono::steady_clock::time_point, size_t>> due;
  for (size_t i = 0; i < bench.size(); ++i) {
    std::lock_guard<std::mutex> lock(bench[i]->mutex);
    if (bench[i]->plugsInAt && *bench[i]->plugsInAt <= now) due.emplace_back(*bench[i]->plugsInAt, i);
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, index] : due) {
    std::lock_guard<std::mutex> lock(bench[index]->mutex);
    // The mutex was free since the slot was collected; plugIn() clears the time, so one plugged in
    // meanwhile is passed over.
    if (bench[index]->plugsInAt) bench[index]->plugIn();
  }
}

}  // namespace

void bringBackReturned(Bench& bench) {
  const auto now = std::chrono::steady_clock::now();
  plugInDue(bench, now);
  for (const auto& slot : bench) {
    if (!slot->away) {
      std::lock_guard<std::mutex> lock(slot->mutex);
      slot->announceLateCdRom(now);
      continue;
    }
    // The decision is copied out and the lock released, because the search for free numbers locks
    // every slot, this one included, and std::mutex cannot be locked twice by one thread.
    bool wantsNewNumber = false;
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      const sim::RestartBehaviour& recipe = slot->bridge.config().restart;
      if (!slot->away || recipe.neverReturns || now < slot->returnsAt) continue;
      wantsNewNumber = recipe.newDeviceNumber;
    }
    // The next free numbers: one above the highest disk and CD-ROM numbers.
    uint32_t nextDisk = 0, nextCdRom = 0;
    if (wantsNewNumber) {
      for (const auto& other : bench) {
        std::lock_guard<std::mutex> lock(other->mutex);
        // The slot's own old number counts too: with disks 0 to 3, slot 1 returns as disk 4.
        nextDisk = std::max(nextDisk, other->deviceNumber + 1);
        if (other->hasCdRom()) nextCdRom = std::max(nextCdRom, other->cdromNumber + 1);
      }
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->away) continue;
    if (wantsNewNumber) {
      slot->deviceNumber = nextDisk;
      if (slot->hasCdRom()) slot->cdromNumber = nextCdRom;
      // The path must be current before the return below is announced to the listener.
      slot->updatePath();
    }
    slot->returnFromRestart();
  }
}

std::optional<std::chrono::steady_clock::time_point> nextReturn(const Bench& bench) {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (const auto& slot : bench) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    // Checked before the away test, as a slot that is present can still have a CD-ROM unit or a
    // plug-in time pending.
    if (slot->cdromAnnouncedAt && (!next || *slot->cdromAnnouncedAt < *next)) next = slot->cdromAnnouncedAt;
    if (slot->plugsInAt && (!next || *slot->plugsInAt < *next)) next = slot->plugsInAt;
    if (!slot->away || slot->bridge.config().restart.neverReturns) continue;
    if (!next || slot->returnsAt < *next) next = slot->returnsAt;
  }
  return next;
}

}  // namespace platform
