// The sample configuration files as pages: every key of a sample gives a
// record, and the page decodes back to the same records, so a sample whose
// counted PHY list disagrees with its count byte is caught here.
#include <gtest/gtest.h>

#include "bridge/pg_key_table.h"
#include "bridge/pg_p.h"
#include "sample_cfgs.h"

namespace {

TEST(PgSamplePages, EverySampleEncodesEveryKeyAndDecodesBack) {
  ASSERT_FALSE(testsupport::sampleCfgNames().empty());
  for (const std::string& name : testsupport::sampleCfgNames()) {
    SCOPED_TRACE(name);
    const std::string path = (testsupport::sampleCfgFolder() / name).string();
    PG_p book;
    std::vector<uint8_t> page(2048);
    ASSERT_EQ(book.PGParam_Encode_Buf(path, page.data(), 2048, 1, 30, 12), 0);

    size_t tableKeysInFile = 0;
    for (const ParserNode& node : book.nodes())
      for (const PGKeyDef& def : pgKeyTable()) tableKeysInFile += node.key == def.key;
    EXPECT_EQ(book.readBook().size(), tableKeysInFile);

    PG_p device;
    ASSERT_EQ(device.PGParam_Decode_Buf(page.data(), 2048, 1, 30, 12), 0);
    ASSERT_EQ(device.decodedBook().size(), book.readBook().size());
    for (size_t i = 0; i < book.readBook().size(); ++i) {
      const PGParam& written = book.readBook()[i];
      const PGParam& decoded = device.decodedBook()[i];
      EXPECT_EQ(decoded.key, written.key);
      if (written.type == PG_NUMBER || written.type == PG_COUNTED_BYTES || written.type == PG_FIXED_BYTES) {
        EXPECT_EQ(decoded.text, written.text) << written.key;
      }
    }
  }
}

}  // namespace
