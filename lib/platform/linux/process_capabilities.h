// Whether this process holds a capability in its effective set.
#pragma once

namespace platform::linuxbackend {

// `capability` is one of the CAP_* numbers of <linux/capability.h>.
[[nodiscard]] bool processHasCapability(int capability);

// CAP_SYS_ADMIN: what the kernel asks of a process that has it re-read a
// disk's partition table (BLKRRPART), mount or unmount a file system.
[[nodiscard]] bool processHasSysAdmin();

}  // namespace platform::linuxbackend
