// Listing a folder and copying it onto a volume without following links:
// links already on the volume, links and FIFOs swapped in while the copy
// runs, entries the program may not read, folders in the way.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/volume_files.h"
#include "temp_dir.h"

namespace platform {
namespace {
namespace fs = std::filesystem;
using Kind = FolderEntry::Kind;

// Creates missing parent folders and replaces the content of an existing file.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A file that is missing or cannot be opened reads as empty text, just like an empty file.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `check` in a child process that has lost the capabilities which let
// root read past permission bits (a no-op for other users), so that mode
// 000 stops reads whoever runs the tests. `check` returns an empty text
// when it passes, else what went wrong.
std::string withoutReadOverride(const std::function<std::string()>& check) {
  // The child has its own copy of the memory, so its verdict must come back through a pipe. For
  // the same reason a failed gtest expectation inside check would not reach the parent; check has
  // to return text.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  // The child leaves through _exit, so neither destructors nor exit handlers of the copied test
  // program run a second time.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of this interface spreads the capabilities over two elements, so an array of one
    // would be overrun.
    __user_cap_data_struct data[2] = {};
    std::string said;
    if (::syscall(SYS_capget, &header, data) != 0) {
      said = "capget failed";
    } else {
      // Both capability numbers are below 32 and so lie in the first element. Clearing them in the
      // effective set is enough, because that is the set the kernel checks on file access.
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      said = ::syscall(SYS_capset, &header, data) != 0 ? "capset failed" : check();
    }
    (void)!::write(pipeFds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[256];
  // Reading ends when no write end is open any more, which is why the parent closed its own first.
  // It reads before it waits: a text larger than the pipe holds would otherwise block the child
  // for good.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal may have written nothing, and empty text means success, so this
  // case must be told apart.
  if (!WIFEXITED(status)) return "the checking process died";
  return said;
}

class VolumeTreeTest : public ::testing::Test {
 protected:
  // The three folders are siblings, so anything that turns up in outside_ can only have got there
  // through a link. dir_ is declared first because the other paths are built from it.
  VolumeTreeTest() : source_(fs::path(dir_.path()) / "preload"), volume_(fs::path(dir_.path()) / "volume"),
                     outside_(fs::path(dir_.path()) / "elsewhere") {
    writeText(source_ / "readme.txt", "hello");
    writeText(source_ / "docs" / "guide" / "manual.txt", "manual");
    writeText(outside_ / "hostname", "station-7");
    fs::create_directories(volume_);
  }

  // Copies the whole listing; `between` runs after each entry written.
  int32_t copyAll(std::string* error, const std::function<void(const FolderEntry&)>& between = {}) {
    // The listing is complete before the first write. Whatever `between` changes afterwards meets
    // entries recorded with their old kind, which is the gap the swapping test uses.
    std::vector<FolderEntry> entries;
    if (int32_t s = listFolderTree(source_.string(), &entries, error)) return s;
    VolumeTreeWriter writer;
    if (int32_t s = writer.open(source_.string(), volume_.string(), error)) return s;
    // The listing puts a folder ahead of its contents, so makeFolder has run for a parent before
    // anything inside it is written.
    for (const FolderEntry& entry : entries) {
      // Links and special files are listed but left out of the copy without an error.
      if (entry.kind != Kind::Folder && entry.kind != Kind::File) continue;
      const int32_t s = entry.kind == Kind::Folder ? writer.makeFolder(entry.relative, error)
                                                   : writer.copyFile(entry.relative, error);
      if (s != 0) return s;
      if (between) between(entry);
    }
    // Comes last, when the folders have received all their entries; an earlier error returns
    // without it.
    return writer.flushFolders(error);
  }

  TempDir dir_;
  fs::path source_, volume_, outside_;
};

TEST_F(VolumeTreeTest, ListsEveryKindWithoutEnteringLinks) {
  writeText(source_ / ".hidden", "h");
  fs::create_symlink(source_ / "readme.txt", source_ / "inside-link");
  fs::create_directory_symlink(outside_, source_ / "outside-dir");
  ASSERT_EQ(::mkfifo((source_ / "pipe").c_str(), 0600), 0);
  // Binding a Unix socket is what creates its entry in the folder, and the entry stays after the
  // socket is closed.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (source_ / "docs" / "sock").string();
  // The path must be shorter than the field: the copy adds no final zero and relies on the one
  // left by the zeroed structure.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);

  std::vector<FolderEntry> entries;
  std::string error;
  ASSERT_EQ(listFolderTree(source_.string(), &entries, &error), 0) << error;
  std::vector<std::pair<std::string, Kind>> got;
  for (const FolderEntry& e : entries) got.emplace_back(e.relative, e.kind);
  // A folder is followed directly by its contents. Links to a file and to a folder are both Link,
  // and the hostname file behind outside-dir does not appear.
  const std::vector<std::pair<std::string, Kind>> expected = {
      {".hidden", Kind::File},          {"docs", Kind::Folder},
      {"docs/guide", Kind::Folder},     {"docs/guide/manual.txt", Kind::File},
      {"docs/sock", Kind::Special},     {"inside-link", Kind::Link},
      {"outside-dir", Kind::Link},      {"pipe", Kind::Special},
      {"readme.txt", Kind::File},
  };
  EXPECT_EQ(got, expected);
}

// Links on the volume are replaced, never followed: the place they point
// to receives nothing.
TEST_F(VolumeTreeTest, LinksOnTheVolumeAreReplacedNotFollowed) {
  struct Case {
    const char* what;
    std::function<void()> place;  // puts the link on the volume
    fs::path written;             // where the copy must land on the volume
  } cases[] = {
      {"folder link", [&] { fs::create_directory_symlink(outside_, volume_ / "docs"); },
       volume_ / "docs" / "guide" / "manual.txt"},
      {"link deeper down", [&] {
         fs::create_directories(volume_ / "docs");
         fs::create_directory_symlink(outside_, volume_ / "docs" / "guide");
       }, volume_ / "docs" / "guide" / "manual.txt"},
      {"file link", [&] { fs::create_symlink(outside_ / "hostname", volume_ / "readme.txt"); },
       volume_ / "readme.txt"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty volume, or the files of the previous case would hide what
    // this one does.
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    c.place();
    std::string error;
    ASSERT_EQ(copyAll(&error), 0) << c.what << ": " << error;
    EXPECT_FALSE(fs::is_symlink(c.written)) << c.what;
    // symlink_status looks at the entry itself; the plain status would follow a link and report
    // the file it points to.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written))) << c.what;
    EXPECT_FALSE(fs::is_symlink(volume_ / "docs")) << c.what;
    EXPECT_EQ(readText(outside_ / "hostname"), "station-7") << c.what;
    // hostname is the single entry outside. Following the first link would add a guide folder
    // here, and following the second a manual.txt; the file link would have changed hostname's
    // text instead, as checked above.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1) << c.what;
  }
}

// A source entry swapped for a link or a FIFO after it was listed is not
// read through: the copy fails naming it (and does not hang on the FIFO).
TEST_F(VolumeTreeTest, SourceEntriesSwappedDuringTheCopyFailIt) {
  struct Case {
    const char* what;
    std::function<void()> swap;
    // Text the error must contain, so that the failure is tied to the swapped entry and not to
    // some other one.
    const char* named;
  } cases[] = {
      {"file to link", [&] {
         fs::remove(source_ / "readme.txt");
         fs::create_symlink(outside_ / "hostname", source_ / "readme.txt");
       }, "readme.txt"},
      {"file to FIFO", [&] {
         fs::remove(source_ / "readme.txt");
         ASSERT_EQ(::mkfifo((source_ / "readme.txt").c_str(), 0600), 0);
       }, "readme.txt"},
      {"folder to link", [&] {
         fs::remove_all(source_ / "docs" / "guide");
         // The outside folder gets a file of the same name, so a copy that followed the link would
         // find manual.txt and succeed with the wrong content.
         writeText(outside_ / "manual.txt", "station secret");
         fs::create_directory_symlink(outside_, source_ / "docs" / "guide");
       }, "docs/guide/manual.txt"},
  };
  for (const Case& c : cases) {
    // Both trees are built anew, because the previous case left its swapped entry in the source.
    fs::remove_all(source_);
    fs::remove_all(volume_);
    fs::create_directories(volume_);
    writeText(source_ / "readme.txt", "hello");
    writeText(source_ / "docs" / "guide" / "manual.txt", "manual");
    std::string error;
    // The first entry listed is "docs": swap right after it is written.
    bool swapped = false;
    // The callback runs after every entry, so the flag keeps the swap to the first one. By then
    // readme.txt and docs/guide are in the listing but not yet copied.
    const int32_t status = copyAll(&error, [&](const FolderEntry&) {
      if (!swapped) c.swap();
      swapped = true;
    });
    EXPECT_NE(status, 0) << c.what;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    // A failed copy may leave files behind. They are all read to make sure that none carries text
    // from outside the source.
    for (const auto& file : fs::recursive_directory_iterator(volume_)) {
      if (file.is_regular_file()) {
        EXPECT_NE(readText(file.path()), "station-7") << c.what << ": " << file.path();
        EXPECT_NE(readText(file.path()), "station secret") << c.what << ": " << file.path();
      }
    }
  }
}

TEST_F(VolumeTreeTest, AFolderInTheWayOfAFileFailsNamingIt) {
  // The folder is not empty, so it cannot simply be removed to make room for the file.
  fs::create_directories(volume_ / "readme.txt" / "keep");
  std::string error;
  EXPECT_NE(copyAll(&error), 0);
  // Here the error must give the full path on the volume, where the obstacle lies, not just the
  // relative name.
  EXPECT_NE(error.find((volume_ / "readme.txt").string()), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(volume_ / "readme.txt" / "keep"));
}

TEST_F(VolumeTreeTest, EntriesThatCannotBeReadFailNamingThem) {
  struct Case {
    const char* what;
    // The two cases fail at different stages: a locked folder cannot be listed, while a locked
    // file is listed without any right to it and fails when it is opened for copying.
    fs::path locked;
  } cases[] = {
      {"subfolder", source_ / "docs" / "guide"},
      {"file", source_ / "readme.txt"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(c.locked.c_str(), 0), 0);
    const std::string said = withoutReadOverride([&]() -> std::string {
      std::string error;
      if (copyAll(&error) == 0) return "the copy passed";
      if (error.find(c.locked.string()) == std::string::npos) return "the error does not name it: " + error;
      return "";
    });
    // Access is given back before the result is judged, so the next case and the removal of the
    // folder can get in. 0755 serves both the folder and the file.
    ASSERT_EQ(::chmod(c.locked.c_str(), 0755), 0);
    EXPECT_EQ(said, "") << c.what;
  }
}

TEST_F(VolumeTreeTest, CopiesContentAndReplacesOldFiles) {
  // The old text is longer than the new: writing over it without cutting it off would leave
  // "helloext that is longer".
  writeText(volume_ / "readme.txt", "old text that is longer");
  std::string error;
  ASSERT_EQ(copyAll(&error), 0) << error;
  EXPECT_EQ(readText(volume_ / "readme.txt"), "hello");
  EXPECT_EQ(readText(volume_ / "docs" / "guide" / "manual.txt"), "manual");
}

// With nothing to list, the result must be an error and not an empty listing, which a caller would
// take for a folder without files.
TEST(VolumeTreeList, AMissingFolderIsAnErrorNamingIt) {
  TempDir dir;
  std::vector<FolderEntry> entries;
  std::string error;
  EXPECT_NE(listFolderTree(dir.file("gone"), &entries, &error), 0);
  EXPECT_NE(error.find(dir.file("gone")), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
