/*
 * Polls the host's storage interfaces until one satisfies the matcher or the timeout runs out.
 */
#include "platform/wait_for_interface.h"

#include <thread>

#include "platform/host.h"

namespace platform {

bool waitForInterface(const InterfaceMatcher& matches, std::chrono::milliseconds timeout,
                      StorageInterface* found, std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const StorageInterface& candidate : host().storage().present()) {
      if (matches(candidate)) {
        *found = candidate;
        return true;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    // Tested after the look, so a zero timeout still gets one.
    if (now >= deadline) return false;
    // With 30 ms left and a 100 ms interval it sleeps 30 ms, then looks a last time.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
  }
}

}  // namespace platform
