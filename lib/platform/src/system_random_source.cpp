/*
 * Fills a buffer from the kernel's getrandom, looping because one call may return fewer bytes than
 * asked or be interrupted by a signal.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/random_source.h"
#include "platform/win_error.h"

namespace platform {

int32_t SystemRandomSource::fill(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = getrandom(out + done, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kErrorGenFailure;
    done += static_cast<size_t>(n);
  }
  return kErrorSuccess;
}

}  // namespace platform
