// The sample configuration files of the configure/ folder: every line is
// used, every key says what it sets, and each chip model finds its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bridge/cfg_choice.h"
#include "bridge/general_parser.h"
#include "bridge/pg_key_table.h"
#include "bridge/serial_number.h"
#include "sample_cfgs.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using testsupport::sampleCfgFolder;
using testsupport::sampleCfgNames;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleCfgTest, EveryKeyIsReadAndCommented) {
  ASSERT_FALSE(sampleCfgNames().empty());
  for (const std::string& name : sampleCfgNames()) {
    const fs::path path = sampleCfgFolder() / name;
    GeneralParser parser;
    ASSERT_TRUE(parser.Read_CfgFile(path.string())) << name;
    const std::string text = contents(path);
    size_t keyLines = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
      if (text[at] != ';' && text[at] != '\n') ++keyLines;
    EXPECT_EQ(parser.nodes().size(), keyLines) << name << ": a line was dropped";
    for (const ParserNode& node : parser.nodes()) {
      ASSERT_FALSE(node.comments.empty()) << name << " " << node.key;
      EXPECT_EQ(node.comments.back().rfind("; ", 0), 0u) << name << " " << node.key;
    }
    std::string serial;
    EXPECT_TRUE(parser.Extract_KeyValue("SERIAL", serial)) << name;
    // Written in the parser's own forms: a rewrite changes nothing.
    ScratchFolder dir;
    ASSERT_EQ(parser.Write_CfgFile(dir.file(name)), 0);
    EXPECT_EQ(dir.read(name), text) << name;
  }
}

// Firmware before x.28.11 takes 15 serial characters; a longer sample
// serial would lose its counter there and give every device the same one.
TEST(SampleCfgTest, SerialCounterFitsTheShortSerial) {
  for (const std::string& name : sampleCfgNames()) {
    GeneralParser parser;
    ASSERT_TRUE(parser.Read_CfgFile((sampleCfgFolder() / name).string())) << name;
    std::string serial;
    ASSERT_TRUE(parser.Extract_KeyValue("SERIAL", serial)) << name;
    EXPECT_LE(serialWithoutMarkers(serial).size(), kPgShortUsbString / 2) << name << ": " << serial;
  }
}

TEST(SampleCfgTest, EveryChipModelFindsItsFileFirst) {
  const std::vector<std::string> names = sampleCfgNames();
  for (uint16_t model = 1; model <= 30; ++model) {
    if (model == 5) continue;  // no such model
    const CfgChoice choice = cfg_choice(model);
    const std::vector<std::string> list = orderCfgFiles(names, choice);
    ASSERT_FALSE(list.empty()) << model;
    EXPECT_EQ(list.front(), choice.preferredFile) << "model " << model;
  }
}

}  // namespace
