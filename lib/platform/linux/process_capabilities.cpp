/*
 * Asks the kernel with capget for the calling thread's capability sets and tests one bit of the
 * effective set.
 */
#include "process_capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::linuxbackend {

bool processHasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (capability < 0 || capability >= 32 * _LINUX_CAPABILITY_U32S_3) return false;
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Each element covers 32 capabilities: number 21 is bit 21 of data[0].
  return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool processHasSysAdmin() { return processHasCapability(CAP_SYS_ADMIN); }

}  // namespace platform::linuxbackend
