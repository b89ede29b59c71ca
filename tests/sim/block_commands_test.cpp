// The drive medium as a host's disk driver sees it: capacity, reads and
// writes of whole blocks, mode pages, and what the firmware refuses.
#include <gtest/gtest.h>

#include <vector>

#include "sim/bridge.h"

namespace {

// The outcome of one command. The buffer serves both directions: after a read it holds what the
// bridge returned, after a write what was sent.
struct Exchange {
  sim::Reply reply;
  std::vector<uint8_t> data;
};

// The size of `data` is the length of the data phase, so a caller asks for 8 bytes by passing a
// vector of 8. It is taken by value, which leaves the caller's own vector unchanged for later
// comparison.
Exchange run(sim::Bridge& bridge, std::vector<uint8_t> cdb, sim::Direction direction,
             std::vector<uint8_t> data) {
  Exchange e{{}, std::move(data)};
  e.reply = bridge.execute(cdb.data(), uint32_t(cdb.size()), direction, e.data.data(),
                           uint32_t(e.data.size()));
  return e;
}

// The first byte is widened before the shift because a value of 0x80 or more, moved up 24 bits,
// would not fit a signed int. The other three fit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

TEST(BlockCommands, CapacityTenAndSixteenAgreeOnTheMedium) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  const auto rc10 = run(bridge, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Direction::In,
                        std::vector<uint8_t>(8));
  ASSERT_EQ(rc10.reply.status, sim::kStatusGood);
  // The command reports the address of the last block and not the number of blocks, so the size is
  // one block more than this suggests.
  const uint32_t lastLba = be32(&rc10.data[0]);
  EXPECT_EQ(be32(&rc10.data[4]), 512u);
  // 8u << 20 is 8 MiB or 16384 blocks, so the last address must be at least 16383.
  EXPECT_GE(uint64_t(lastLba + 1) * 512, 8u << 20);  // some MiB

  const auto rc16 = run(bridge, {0x9E, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
                        sim::Direction::In, std::vector<uint8_t>(32));
  ASSERT_EQ(rc16.reply.status, sim::kStatusGood);
  // The long form gives a 64-bit address. Its upper half must be zero here, and its lower half at
  // offset 4 is what matches the short form, with the block size moved on to offset 8.
  EXPECT_EQ(be32(&rc16.data[0]), 0u);
  EXPECT_EQ(be32(&rc16.data[4]), lastLba);
  EXPECT_EQ(be32(&rc16.data[8]), 512u);
}

TEST(BlockCommands, WrittenBlocksReadBackAndUnwrittenReadZero) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  std::vector<uint8_t> two(1024);
  for (size_t i = 0; i < two.size(); ++i) two[i] = uint8_t(i * 7 + 1);
  // WRITE(10) of 2 blocks at LBA 5.
  ASSERT_EQ(run(bridge, {0x2A, 0, 0, 0, 0, 5, 0, 0, 2, 0}, sim::Direction::Out, two).reply.status,
            sim::kStatusGood);
  // READ(16) of 3 blocks from LBA 4.
  const auto back = run(bridge, {0x88, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0},
                        sim::Direction::In, std::vector<uint8_t>(1536, 0xEE));
  ASSERT_EQ(back.reply.status, sim::kStatusGood);
  // The read starts one block before the written ones, so the first 512 bytes come from LBA 4,
  // which nobody wrote. The buffer was filled with 0xEE, so these zeros must have come from the
  // bridge.
  EXPECT_EQ(std::vector<uint8_t>(back.data.begin(), back.data.begin() + 512),
            std::vector<uint8_t>(512, 0));
  EXPECT_EQ(std::vector<uint8_t>(back.data.begin() + 512, back.data.end()), two);
}

TEST(BlockCommands, RefusesWhatTheFirmwareRefuses) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  const auto rc = run(bridge, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Direction::In,
                      std::vector<uint8_t>(8));
  const uint32_t last = be32(&rc.data[0]);
  struct Case {
    const char* what;
    std::vector<uint8_t> cdb;
    sim::Direction direction;
    size_t length;
    uint8_t asc;
  };
  // The last address is split into big-endian bytes for the CDB. Reading two blocks from there
  // covers one that exists and one just past the end.
  const uint8_t l3 = uint8_t(last >> 24), l2 = uint8_t(last >> 16), l1 = uint8_t(last >> 8),
                l0 = uint8_t(last);
  // Each entry has one thing wrong with it, so its sense code points to a single check. In the
  // mode page byte the top two bits pick the kind of values: 0xC8 is page 0x08 with both bits set,
  // which asks for the saved ones.
  const Case cases[] = {
      {"read past the end", {0x28, 0, l3, l2, l1, l0, 0, 0, 2, 0}, sim::Direction::In, 1024, 0x21},
      {"data phase shorter than the blocks", {0x28, 0, 0, 0, 0, 0, 0, 0, 2, 0}, sim::Direction::In,
       512, 0x24},
      {"write with data flowing in", {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, sim::Direction::In, 512,
       0x24},
      {"unknown mode page", {0x1A, 0, 0x1C, 0, 192, 0}, sim::Direction::In, 192, 0x24},
      {"saved mode values", {0x1A, 0, 0xC8, 0, 192, 0}, sim::Direction::In, 192, 0x39},
      {"capacity(16) without its service action", {0x9E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0},
       sim::Direction::In, 32, 0x24},
      {"request sense is for the transport", {0x03, 0, 0, 0, 18, 0}, sim::Direction::In, 18, 0x20},
  };
  for (const Case& c : cases) {
    const auto e = run(bridge, c.cdb, c.direction, std::vector<uint8_t>(c.length));
    EXPECT_EQ(e.reply.status, sim::kStatusCheckCondition) << c.what;
    // In fixed-format sense data, byte 2 carries the sense key, here 5 for an illegal request, and
    // byte 12 the additional code that tells the cases apart.
    EXPECT_EQ(e.reply.sense[2], 0x05) << c.what;
    EXPECT_EQ(e.reply.sense[12], c.asc) << c.what;
  }
}

TEST(BlockCommands, ModeSenseHeadersCarryTheirLengths) {
  sim::Bridge bridge{sim::BridgeConfig{}};
  const auto six = run(bridge, {0x1A, 0, 0x3F, 0, 192, 0}, sim::Direction::In,
                       std::vector<uint8_t>(192));
  ASSERT_EQ(six.reply.status, sim::kStatusGood);
  // The header has four bytes, of which three follow the length byte, and the caching page adds
  // 20, which makes 23.
  EXPECT_EQ(six.data[0], 3 + 20);     // mode data length excludes itself
  EXPECT_EQ(six.data[2] & 0x80, 0);   // not write-protected
  EXPECT_EQ(six.data[3], 0);          // no block descriptors
  EXPECT_EQ(six.data[4], 0x08);       // caching page
  const auto ten = run(bridge, {0x5A, 0, 0x08, 0, 0, 0, 0, 0, 12, 0}, sim::Direction::In,
                       std::vector<uint8_t>(12, 0xEE));
  ASSERT_EQ(ten.reply.status, sim::kStatusGood);
  // The ten-byte form has an eight-byte header with a two-byte length, so six header bytes are
  // counted. The length is still 26 although only 12 bytes were asked for: it tells what is
  // available, not what was sent.
  EXPECT_EQ(ten.data[1], 6 + 20);
  EXPECT_EQ(ten.data[8], 0x08);
  EXPECT_EQ(ten.data[11], 0);  // cut at the allocation length
}

}  // namespace
