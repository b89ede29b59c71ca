// Reading where the first partition lies from sfdisk's dump.
#include <gtest/gtest.h>

#include "partition_extent.h"

namespace platform::linuxbackend {
namespace {

// Extents are counted in units of 512 bytes whatever the disk's sector size: with 4096-byte
// sectors, start 256 and size 4000 become 2048 and 32000. The first partition line wins, so sdc2
// is ignored. A sector size of 520 is no multiple of 512 and yields no extent.
TEST(PartitionExtentTest, FirstPartitionOfSfdiskDump) {
  struct Case {
    const char* what;
    // A device name alone does not make a partition line; the start and size fields must follow
    // it.
    std::string dump;
    std::optional<PartitionExtent> expect;
  } cases[] = {
      {"GPT, 512-byte sectors",
       "label: gpt\nlabel-id: 6B2A\ndevice: /dev/sdb\nunit: sectors\nfirst-lba: 34\nlast-lba: 131038\n"
       "sector-size: 512\n\n/dev/sdb1 : start=        2048, size=      128991, "
       "type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, uuid=1C5F\n",
       PartitionExtent{2048, 128991}},
      {"4096-byte sectors count as eight",
       "label: dos\nsector-size: 4096\n\n/dev/sdc1 : start=256, size=4000, type=7\n/dev/sdc2 : start=5000, size=10\n",
       PartitionExtent{2048, 32000}},
      {"no sector size: 512", "label: dos\n\n/dev/sdb1 : start=63, size=1000, type=c\n", PartitionExtent{63, 1000}},
      {"no partition", "label: gpt\nsector-size: 512\n", std::nullopt},
      {"odd sector size", "sector-size: 520\n/dev/sdb1 : start=63, size=1000\n", std::nullopt},
      {"the command line of a log is no partition", "sfdisk --dump /dev/sdb\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstPartitionOfDump(c.dump), c.expect) << c.what;
  }
}

}  // namespace
}  // namespace platform::linuxbackend
