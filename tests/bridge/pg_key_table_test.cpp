/*
 * Checks the table of page keys and the rule that sets the sizes of two of them from a firmware
 * version. Each rule test takes its own copy of the table, applies the rule to it and looks the
 * entries up by tag. The sizes switch between 30 and 62.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/pg_key_table.h"

namespace {

TEST(PgKeyTable, HoldsFortyNineDistinctTagsWithoutTheUnassignedOnes) {
  const PGKeyTable& table = pgKeyTable();
  ASSERT_EQ(table.size(), 49u);
  // A set drops duplicates, so 49 entries in each one prove that no tag and no key occurs twice.
  std::set<int32_t> tags;
  std::set<std::string> keys;
  for (const PGKeyDef& def : table) {
    tags.insert(def.tag);
    keys.insert(def.key);
  }
  EXPECT_EQ(tags.size(), 49u);
  EXPECT_EQ(keys.size(), 49u);
  for (int32_t unassigned : {0, 14, 16, 17, 53})
    EXPECT_EQ(findPgKey(table, unassigned), nullptr) << unassigned;
  // Page order is not tag order: MANUFACTURE (6) comes before PRODUCT (5).
  EXPECT_EQ(table[4].key, "MANUFACTURE");
  EXPECT_EQ(table[5].key, "PRODUCT");
}

struct VersionCase {
  uint32_t major, minor, patch;
  uint32_t serialSize, productSize;
};

class PgVersionRule : public testing::TestWithParam<VersionCase> {};

TEST_P(PgVersionRule, SizesSerialAndProduct) {
  const VersionCase& c = GetParam();
  // A copy, because the rule changes sizes in place and pgKeyTable() hands out the table by
  // reference.
  PGKeyTable table = pgKeyTable();
  applyPgVersionRule(table, c.major, c.minor, c.patch);
  EXPECT_EQ(findPgKey(table, kPgTagSerial)->size, c.serialSize);
  EXPECT_EQ(findPgKey(table, kPgTagProduct)->size, c.productSize);
  // The manufacturer entry keeps its size whatever the version is.
  EXPECT_EQ(findPgKey(table, kPgTagManufacture)->size, 30u);
}

// The numbers are compared one by one, not as a single version: serial needs at least 1, 28 and
// 11, product at least 1 and 20. So 1.40.3 keeps the short serial because 3 is below 11, although
// 40 is above 28.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PgVersionRule,
    testing::Values(VersionCase{0, 30, 12, 30, 30},   // major 0: both short
                    VersionCase{1, 30, 12, 62, 62},
                    VersionCase{1, 28, 11, 62, 62},   // both serial limits met exactly
                    VersionCase{1, 28, 10, 30, 62},   // patch one short
                    VersionCase{1, 27, 12, 30, 62},   // minor one short
                    VersionCase{1, 40, 3, 30, 62},    // a high minor does not excuse a low patch
                    VersionCase{1, 20, 0, 30, 62},    // product limit met exactly
                    VersionCase{1, 19, 99, 30, 30},
                    VersionCase{0xFFFFFFFF, 0x80000000, 0x80000000, 62, 62}),  // unsigned compare
    [](const testing::TestParamInfo<VersionCase>& info) {
      const VersionCase& c = info.param;
      // Joined with underscores, since GoogleTest does not accept dots in test names.
      return "v" + std::to_string(c.major) + "_" + std::to_string(c.minor) + "_" +
             std::to_string(c.patch);
    });

TEST(PgVersionRule, TurnsBackToLongForANewerVersion) {
  PGKeyTable table = pgKeyTable();
  applyPgVersionRule(table, 1, 10, 0);
  // Applied to the table the first call had shortened: the rule sets the long size again and does
  // not only shrink.
  applyPgVersionRule(table, 2, 30, 12);
  EXPECT_EQ(findPgKey(table, kPgTagSerial)->size, 62u);
  EXPECT_EQ(findPgKey(table, kPgTagProduct)->size, 62u);
}

}  // namespace
