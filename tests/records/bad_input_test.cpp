// A records database that cannot be used: one line naming the database
// and what is wrong, never a password, and nothing opened.
#include <gtest/gtest.h>

#include <fstream>

#include "record_backend.h"

namespace {

struct BadCase {
  const char* what;
  std::string url;
  const char* expected;  // in the message
};

void expectRefused(const BadCase& c) {
  std::string error;
  records::OpenFailure failure = records::OpenFailure::None;
  EXPECT_FALSE(records::RecordStore::open(c.url, &error, &failure)) << c.what;
  EXPECT_EQ(failure, records::OpenFailure::BadInput) << c.what;
  EXPECT_EQ(error.rfind("records database ", 0), 0u) << c.what << ": " << error;
  EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << c.what << ": " << error;
}

TEST(RecordStoreBadInput, FilesAndUrlsThatAreNoDatabaseAreRefusedInOneLine) {
  TempDir dir;
  std::ofstream(dir.file("notes.sqlite")) << "these are the shift notes, not a database\n";
  const BadCase cases[] = {
      {"not a database", "sqlite:" + dir.file("notes.sqlite"), "notes.sqlite: file is not a database"},
      // /proc takes no new files, whoever asks (root too).
      {"read-only place", "sqlite:/proc/records.sqlite", "sqlite:/proc/records.sqlite: unable to open"},
      {"missing folder", "sqlite:" + dir.file("gone/records.sqlite"), "unable to open"},
      {"unparsable URL", "postgresql://op:secret@/line?no_such_option=1", "does not parse"},
      {"unknown kind", "mysql://op:secret@host/line", "not a database URL"},
  };
  for (const BadCase& c : cases) expectRefused(c);
}

TEST(RecordStoreBadInput, AServerThatRefusesThePasswordIsAWrongSettingNotAnOutage) {
  RecordBackend backend("postgresql");
  const std::string good = backend.url("line");
  expectRefused({"wrong password", backend.server()->url("line", "not-the-secret"), "password authentication failed"});
  // The server stopped: it may come back, so this is an outage.
  std::string error;
  ASSERT_TRUE(backend.server()->stop(&error)) << error;
  records::OpenFailure failure = records::OpenFailure::None;
  EXPECT_FALSE(records::RecordStore::open(good, &error, &failure));
  EXPECT_EQ(failure, records::OpenFailure::Unreachable) << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace
