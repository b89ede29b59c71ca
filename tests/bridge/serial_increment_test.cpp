// Advancing the serial number in a shared .cfg file: results, what stays
// untouched on failure, and many threads at once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "bridge/serial_increment.h"
#include "scratch_folder.h"

namespace {

// One row: the file before, the outcome in both its forms (enum and status number), and the file
// after, which equals the content before in each row but the first.
struct FileCase {
  const char* name;
  // A std::string rather than a C string, because the Binary row holds a zero byte in the middle.
  std::string content;
  SerialAdvanceFailure failure;
  int32_t status;
  std::string after;  // the file afterwards
};

class SerialFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(SerialFileTest, ResultAndFile) {
  const FileCase& c = GetParam();
  ScratchFolder dir;
  const std::string path = dir.write("s.cfg", c.content);
  GeneralParser parser;
  ::testing::internal::CaptureStdout();
  const SerialAdvance result = advanceSerialInFile(parser, path, "SERIAL", 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.failure, c.failure);
  EXPECT_EQ(serialAdvanceStatus(result.failure), c.status);
  EXPECT_EQ(dir.read("s.cfg"), c.after);
}

// The unusual spacing in the row without a counter would be lost if the file were rewritten in a
// normalised form, so it shows that success without a counter leaves the file alone. The Binary
// row passes its length, 19 characters of text plus three bytes, since a plain literal would end
// at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Files, SerialFileTest,
    ::testing::Values(
        FileCase{"Advances", "; serial\nSERIAL = \"SN+0001\"\nVID = 0x12ab\n",
                 SerialAdvanceFailure::None, 0, "; serial\nSERIAL = \"SN+0002\"\nVID = 0x12ab\n"},
        FileCase{"NoCounterLeavesTheFileAsItWas", "SERIAL   =  \"SN0001\"\n", SerialAdvanceFailure::None, 0,
                 "SERIAL   =  \"SN0001\"\n"},
        FileCase{"Unquoted", "SERIAL = SN+0001\n", SerialAdvanceFailure::NoStringValue, -3,
                 "SERIAL = SN+0001\n"},
        FileCase{"Missing", "VID = 0x1\n", SerialAdvanceFailure::NoStringValue, -3, "VID = 0x1\n"},
        FileCase{"EmptySegment", "SERIAL = \"SN++0001\"\n", SerialAdvanceFailure::ConversionFailed, -4,
                 "SERIAL = \"SN++0001\"\n"},
        FileCase{"Binary", std::string("SERIAL = \"SN+0001\"\n\0\1\2", 22),
                 SerialAdvanceFailure::ReadFailed, -1, std::string("SERIAL = \"SN+0001\"\n\0\1\2", 22)}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST(SerialFileTest, MissingFileIsAReadFailure) {
  ScratchFolder dir;
  GeneralParser parser;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(advanceSerialInFile(parser, dir.file("none.cfg"), "SERIAL", 1).failure,
            SerialAdvanceFailure::ReadFailed);
  ::testing::internal::GetCapturedStdout();
  // An empty listing shows that the failed call created neither the .cfg nor a helper file.
  EXPECT_EQ(dir.listing(), "");
}

TEST(SerialFileTest, EightThreadsNeverLoseOrRepeatAnIncrement) {
  ScratchFolder dir;
  const std::string path =
      dir.write("shared.cfg", "; the serial\nSERIAL = \"SN+00000\"\n; vendor\nVID = 0x12ab\n");
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  // Sized before the threads start and never resized, so each thread can append to its own inner
  // list without a lock.
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index t is captured by value because the loop changes it while earlier threads run.
    threads.emplace_back([&, t] {
      GeneralParser parser;  // one per thread, as the update workers do
      for (int i = 0; i < kEach; ++i) {
        const SerialAdvance r = advanceSerialInFile(parser, path, "SERIAL", 1);
        // Failures all record the same word, so they shrink the set of distinct values and are
        // also found by name.
        seen[t].push_back(r.failure == SerialAdvanceFailure::None ? r.value : "failed");
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> distinct;
  for (const auto& list : seen) distinct.insert(list.begin(), list.end());
  // 8 threads times 200 steps give 1600 serials. Five digits hold them without wrapping, so a
  // repeated value can only come from a lost update.
  EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
  EXPECT_EQ(distinct.count("failed"), 0u);
  EXPECT_EQ(dir.read("shared.cfg"), "; the serial\nSERIAL = \"SN+01600\"\n; vendor\nVID = 0x12ab\n");
  // No lock file or temporary file may stay beside the .cfg.
  EXPECT_EQ(dir.listing(), "shared.cfg\n");
}

// Two stations advancing one shared file: each process hands out its own
// serials and none is handed out twice.
TEST(SerialFileTest, TwoProcessesNeverRepeatASerial) {
  ScratchFolder dir;
  const std::string path = dir.write("shared.cfg", "SERIAL = \"SN+00000\"\n");
  constexpr int kEach = 60;
  // Each process writes its own record file, since memory is no longer shared after the fork. The
  // stream is closed when the lambda returns, which matters for the child: _exit does not flush
  // C++ streams.
  auto advanceMany = [&](const std::string& record) {
    std::ofstream out(record);
    GeneralParser parser;
    for (int i = 0; i < kEach; ++i) {
      const SerialAdvance r = advanceSerialInFile(parser, path, "SERIAL", 1);
      out << (r.failure == SerialAdvanceFailure::None ? r.value : "failed") << "\n";
    }
  };
  ::testing::internal::CaptureStdout();
  const pid_t other = ::fork();
  // The child leaves through _exit, so it neither runs the checks below nor reports test results a
  // second time.
  if (other == 0) {
    advanceMany(dir.file("other.txt"));
    ::_exit(0);
  }
  advanceMany(dir.file("mine.txt"));
  // The parent waits for the child before reading, so that both records are complete.
  int status = 0;
  ::waitpid(other, &status, 0);
  ::testing::internal::GetCapturedStdout();
  std::set<std::string> distinct;
  for (const char* record : {"mine.txt", "other.txt"}) {
    std::ifstream in(dir.file(record));
    for (std::string line; std::getline(in, line);) distinct.insert(line);
  }
  EXPECT_EQ(distinct.count("failed"), 0u);
  // 60 serials from each process make 120 different ones, and the counter in the file ends at the
  // same number.
  EXPECT_EQ(distinct.size(), size_t{2 * kEach});
  EXPECT_EQ(dir.read("shared.cfg"), "SERIAL = \"SN+00120\"\n");
}

}  // namespace
