// System texts: every code the OS layer can report has a text of ours.
#include "platform/system_text.h"

#include <gtest/gtest.h>

#include <set>

#include "errno_map.h"
#include "platform/win_error.h"

namespace platform {
namespace {

// Every code the Linux backend can return: the mapping table's results and
// the codes DeviceIo gives on its own.
std::set<int32_t> backendCodes() {
  using namespace linuxbackend;
  std::set<int32_t> codes{kErrorSuccess,         kErrorFileNotFound,    kErrorPathNotFound,
                          kErrorInvalidHandle,   kErrorInvalidFunction, kErrorInvalidParameter,
                          kErrorGenFailure};
  for (int err = 1; err < 4096; ++err) {
    codes.insert(errorFromErrno(err, ErrnoSource::Open));
    codes.insert(errorFromErrno(err, ErrnoSource::Request));
  }
  for (uint16_t host = 0; host < 256; ++host) {
    for (uint16_t driver = 0; driver < 256; ++driver) codes.insert(errorFromSgStatus(host, driver));
  }
  return codes;
}

TEST(SystemText, EveryBackendCodeHasAText) {
  for (const int32_t code : backendCodes()) {
    std::string text;
    int32_t failure = 0;
    ASSERT_TRUE(systemMessage(code, &text, &failure)) << "code " << code;
    EXPECT_GT(text.size(), 1u) << "code " << code;
    EXPECT_EQ(text.back(), '\n') << "code " << code;
    EXPECT_EQ(failure, 0) << "code " << code;
  }
}

TEST(SystemText, UnknownCodeHasNone) {
  for (const int32_t code : {-1, 4, 12345, 0x7fffffff}) {
    std::string text = "untouched";
    int32_t failure = 0;
    EXPECT_FALSE(systemMessage(code, &text, &failure)) << "code " << code;
    EXPECT_EQ(failure, kErrorMessageNotFound) << "code " << code;
    EXPECT_EQ(text, "untouched") << "code " << code;
  }
}

}  // namespace
}  // namespace platform
