// Rewriting a production configuration must never leave half a file, and
// the parser must not depend on, or change, the process-wide locale.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <locale>
#include <random>
#include <thread>

#include "bridge/general_parser.h"
#include "scratch_folder.h"

namespace {

// A file large enough that one rewrite takes a while.
std::string bigCfg(int variant) {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "; line " + std::to_string(i) + "\nKEY" + std::to_string(i) + " = " +
            std::to_string(i * 3 + variant) + "\n";
  return text;
}

TEST(ParserAtomicWriteTest, KilledWriterLeavesTheOldOrTheNewFile) {
  ScratchFolder dir;
  const std::string a = bigCfg(0);
  const std::string b = bigCfg(1);
  const std::string target = dir.write("target.cfg", a);
  GeneralParser fromA;
  GeneralParser fromB;
  ASSERT_TRUE(fromA.Read_CfgFile(dir.write("a.src", a)));
  ASSERT_TRUE(fromB.Read_CfgFile(dir.write("b.src", b)));

  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) (void)(i % 2 ? fromB : fromA).Write_CfgFile(target);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 40));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string now = dir.read("target.cfg");
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

// Writers killed halfway leave their temporaries beside the file; the next
// rewrite removes them, but never one a live writer still holds, nor a file
// that only looks alike.
TEST(ParserAtomicWriteTest, NextRewriteRemovesTemporariesOfKilledWriters) {
  ScratchFolder dir;
  const std::string target = dir.write("target.cfg", bigCfg(0));
  GeneralParser writer;
  ASSERT_TRUE(writer.Read_CfgFile(dir.write("a.src", bigCfg(1))));
  for (int round = 0; round < 8; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) (void)writer.Write_CfgFile(target);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + round * 7));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  dir.write(".target.cfg.tmp-Stale1", "half a file");  // one left for sure
  // A live writer holds the lock of its temporary while it writes.
  dir.write(".target.cfg.tmp-LiVe01", "being written");
  const int live = ::open(dir.file(".target.cfg.tmp-LiVe01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  for (const char* lookalike : {".target.cfg.tmp-abc", ".other.cfg.tmp-abcdef", "target.cfg.tmp-abcdef"})
    dir.write(lookalike, "not ours to remove");

  GeneralParser parser;
  ASSERT_TRUE(parser.Read_CfgFile(target));
  ASSERT_EQ(parser.Write_CfgFile(target), 0);
  ::close(live);
  EXPECT_EQ(dir.listing(),
            ".other.cfg.tmp-abcdef\n.target.cfg.tmp-LiVe01\n.target.cfg.tmp-abc\na.src\ntarget.cfg\n"
            "target.cfg.tmp-abcdef\n");
}

// A .cfg that is a symbolic link (to a file several stations share, say)
// stays a link: the file it names is the one rewritten.
TEST(ParserAtomicWriteTest, RewriteThroughALinkKeepsTheLink) {
  for (const char* linkText : {"shared/line.cfg", ""}) {  // "": an absolute link
    ScratchFolder dir;
    ASSERT_EQ(::mkdir(dir.file("shared").c_str(), 0755), 0);
    const std::string shared = dir.write("shared/line.cfg", "SERIAL = \"SN+0001\"\n");
    const std::string link = dir.file("KX5530.cfg");
    ASSERT_EQ(::symlink(*linkText ? linkText : shared.c_str(), link.c_str()), 0);

    GeneralParser parser;
    ASSERT_TRUE(parser.Read_CfgFile(link));
    ASSERT_TRUE(parser.Set_ParserNode("SERIAL", std::string("SN+0002")));
    ASSERT_EQ(parser.Write_CfgFile(link), 0);

    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << linkText;
    EXPECT_EQ(dir.read("shared/line.cfg"), "SERIAL = \"SN+0002\"\n") << linkText;
    EXPECT_EQ(dir.listing(), "KX5530.cfg\nshared\n") << linkText;
  }
}

struct GroupingPunct : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
  char do_decimal_point() const override { return ','; }
};

TEST(ParserLocaleTest, ClassicFormsWhateverTheGlobalLocale) {
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
  const std::locale odd = std::locale();
  ScratchFolder dir;
  const std::string path = dir.write("l.cfg", "D = 1234567\nH = 0xABCDEF\nB = 0A 0b\nW = On\n");
  {
    GeneralParser parser;
    EXPECT_TRUE(std::locale() == odd);  // construction leaves the global locale alone
    EXPECT_TRUE(parser.Read_CfgFile(path));
    int64_t d = 0;
    EXPECT_TRUE(parser.Extract_KeyValue("D", d));
    EXPECT_EQ(d, 1234567);
    EXPECT_TRUE(parser.Set_ParserNode("D", int64_t{7654321}));
    EXPECT_TRUE(parser.Set_ParserNode("H", int64_t{0xFEDCBA}));
    EXPECT_TRUE(parser.Set_ParserNode("W", int64_t{0}));
    EXPECT_EQ(parser.Write_CfgFile(path), 0);
  }
  std::locale::global(saved);
  EXPECT_EQ(dir.read("l.cfg"), "D = 7654321\nH = 0xfedcba\nB = 0A 0b\nW = off\n");
}

}  // namespace
