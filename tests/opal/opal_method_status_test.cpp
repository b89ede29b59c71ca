// Method statuses: where they are found in sense data and the texts logged.
#include <gtest/gtest.h>

#include <array>

#include "opal/opal_method_status.h"

namespace {

struct SenseCase {
  const char* name;
  uint8_t byte2, byte12, byte13;
  int32_t status;
};

const SenseCase kSenseCases[] = {
    {"method status", 0x09, 0x80, 18, 18},
    {"any non-zero marker", 0x09, 0x01, 1, 1},
    {"marker missing", 0x09, 0x00, 18, 0},
    {"status zero", 0x09, 0x80, 0, 0},
    {"other sense key", 0x05, 0x24, 18, 0},
    {"key with flag bits is not the key", 0x89, 0x80, 18, 0},
};

TEST(OpalMethodStatus, IsTakenFromSenseOnlyWhenMarked) {
  for (const SenseCase& c : kSenseCases) {
    std::array<uint8_t, 32> sense{};
    sense[0] = 0x70;
    sense[2] = c.byte2;
    sense[12] = c.byte12;
    sense[13] = c.byte13;
    EXPECT_EQ(opalMethodStatusFromSense(sense.data()), c.status) << c.name;
  }
  EXPECT_EQ(opalMethodStatusFromSense(nullptr), 0);
}

TEST(OpalMethodStatus, ListedStatusesHaveTheirTexts) {
  EXPECT_EQ(opalStatusText(1), "Not have authorization.");
  EXPECT_EQ(opalStatusText(6), "SP in Frozen state");
  EXPECT_EQ(opalStatusText(18), "Authority locked out.");
  EXPECT_EQ(opalStatusText(63), "Failed.");
}

TEST(OpalMethodStatus, UnlistedStatusGetsATextNamingIt) {
  for (int32_t status : {2, 11, 13, 64, 255}) {
    EXPECT_EQ(opalStatusText(status), "Unknown method status " + std::to_string(status) + ".");
  }
}

}  // namespace
