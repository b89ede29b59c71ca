/*
 * Checks how keys read from a chip select a row of the model table. match_ic_model returns the
 * first row whose own keys are all present with equal values, or null when there is none. The
 * other tests cover the table's texts, the chip code of a series and the copying of ICSeries.
 */
#include <gtest/gtest.h>

#include "bridge/ic_model.h"
#include "bridge/ic_series.h"
#include "protocol/chip_models.h"

namespace {

struct MatchCase {
  const char* what;
  IcNode node;
  uint16_t modelId;  // 0: no match
};

// Keys a row does not name are ignored, but a key it does name must be present: without key 4, a
// row that needs the package cannot match.
const MatchCase kMatchCases[] = {
    {"four keys match a three-key row", {{1, 0xA001}, {2, 2}, {3, 3}, {4, 2}}, 12},
    {"package without a row", {{1, 0xA001}, {2, 2}, {3, 0}, {4, 6}}, 0},
    {"two-key row", {{1, 0xA002}, {2, 1}}, 18},
    {"two-key row ignores extra keys", {{1, 0xA002}, {2, 0}, {3, 9}}, 17},
    {"four-key row needs the package", {{1, 0xA001}, {2, 0}, {3, 0}}, 0},
    {"first matching row wins", {{1, 0xA001}, {2, 1}, {3, 0}, {4, 1}}, 4},
    {"bond id decides", {{1, 0xA003}, {2, 1}, {3, 7}}, 30},
    {"unknown chip", {{1, 0xA004}, {2, 0}}, 0},
    {"revision must match", {{1, 0xA003}, {2, 2}, {3, 0}}, 0},
};

TEST(IcModelMatch, Cases) {
  for (const MatchCase& c : kMatchCases) {
    const IcModel* m = match_ic_model(c.node);
    // Null is mapped to 0, which works because no expected row has the id 0.
    EXPECT_EQ(m ? m->model_id : 0, c.modelId) << c.what;
  }
}

// A row hidden behind an earlier, less specific one would return the earlier row's id and fail
// here.
TEST(IcModelMatch, EveryRowIsFoundByItsOwnKeys) {
  ASSERT_EQ(ic_model_table().size(), std::size(protocol::kChipModels));
  for (const IcModel& row : ic_model_table()) {
    const IcModel* m = match_ic_model(row.node);
    ASSERT_NE(m, nullptr) << row.model_id;
    EXPECT_EQ(m->model_id, row.model_id);
  }
}

TEST(IcModelTable, RowsShowTheirTextsAsTheyStand) {
  const IcModel* m = match_ic_model({{1, 0xA001}, {2, 2}, {3, 0}, {4, 4}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->model_name, "KX5510B(*)");
  EXPECT_EQ(m->interface_name, "SATA");
  EXPECT_EQ(m->series, 3);
}

TEST(IcModelTable, ChipCodePerSeries) {
  // The index is the series; 0 and 9 lie outside the known range and give 0.
  const uint8_t expected[] = {0, 2, 2, 3, 3, 11, 12, 21, 22, 0};
  for (uint8_t s = 0; s <= 9; ++s) EXPECT_EQ(series_chip_code(s), expected[s]) << int(s);
}

TEST(ICSeriesValue, EmptyAndCopied) {
  ICSeries empty;
  EXPECT_EQ(empty.series(), 0);
  EXPECT_EQ(empty.model_id(), 0);
  EXPECT_EQ(empty.model_name(), "");

  ICSeries a(ic_model_table().front());
  ICSeries b(a);
  // Emptying the source after the copy shows that b holds its own data.
  a.set_model(IcModel{});
  EXPECT_EQ(b.model_id(), 1);
  EXPECT_EQ(b.interface_name(), "PCIE");
  b = a;
  EXPECT_EQ(b.model_id(), 0);
}

}  // namespace
