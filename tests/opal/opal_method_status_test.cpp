// Method statuses: where they are found in sense data and the texts logged.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "opal/opal_method_status.h"

namespace {

// The three sense bytes that decide the result, and the status expected from them. A status of 0
// stands for "no method status".
struct SenseCase {
  const char* name;
  uint8_t byte2, byte12, byte13;
  int32_t status;
};

// Byte 2 must be 0x09 as a whole and byte 12 non-zero before byte 13 counts. So 0x09, 0x80, 18
// gives 18, while 0x89 gives 0 although its low four bits are also 9.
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
  // Without sense data the answer is 0 as well, so callers may pass a null pointer.
  EXPECT_EQ(opalMethodStatusFromSense(nullptr), 0);
}

TEST(OpalMethodStatus, ListedStatusesHaveTheirTexts) {
  const std::map<int32_t, std::string> expected{
      {1, "Not have authorization."},
      {3, "SP is busy."},
      {4, "SP in fail life cycle state."},
      {5, "SP in IssuedDisabled state."},
      {6, "SP in Frozen state"},
      {7, "No concurrent sessions available."},
      {8, "Object's uniqueness conflict."},
      {9, "Insufficient space."},
      {10, "Insufficient rows."},
      {12, "Invalid parameter."},
      {15, "TPer malfunction."},
      {16, "Transaction failure."},
      {17, "Response overflow."},
      {18, "Authority locked out."},
      {63, "Failed."},
  };
  // The loop below looks up expected entries only; the size check is what catches a status added
  // to the table but not here.
  EXPECT_EQ(opal_status_text().size(), expected.size());
  for (const auto& [status, text] : expected) EXPECT_EQ(opalStatusText(status), text) << status;
}

TEST(OpalMethodStatus, UnlistedStatusGetsATextNamingIt) {
  // 2, 11 and 13 are gaps between listed statuses, 64 follows the highest listed one, and 255 is
  // the largest value a sense byte can hold.
  for (int32_t status : {2, 11, 13, 64, 255}) {
    EXPECT_EQ(opalStatusText(status), "Unknown method status " + std::to_string(status) + ".");
  }
}

}  // namespace
