// The stored form of the UI password: values computed independently with
// the openssl command line (AES-256-CBC, key SHA-256 of the key phrase,
// vector MD5 of the vector phrase, our 0x80 padding).
#include <gtest/gtest.h>

#include "lock_password.h"
#include "qaesencryption.h"

namespace {

const LockPhrases kPhrases{"KeyPhraseOfTwentyFiveChrs", "VectorPhraseOfTwentySevenCh"};

TEST(LockPasswordTest, StoredFormMatchesTheStandardCipher) {
  struct Case {
    const char* password;
    const char* hex;
  } cases[] = {
      {"abc", "312b1c8c07a07aff245176a4e103f9b9"},               // padded with 0x80 and zeros
      {"0123456789abcdef", "816c1ad66ac34b161965455515ad6b0c"},  // a whole block: no padding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encryptLockPassword(c.password, kPhrases), c.hex) << c.password;
    EXPECT_TRUE(checkLockPassword(c.hex, c.password, kPhrases)) << c.password;
  }
}

TEST(LockPasswordTest, ChecksExactlyTheSamePassword) {
  const QString stored = encryptLockPassword("Secret", kPhrases);
  EXPECT_TRUE(checkLockPassword(stored, "Secret", kPhrases));
  for (const char* wrong : {"secret", "Secre", "Secret ", ""})
    EXPECT_FALSE(checkLockPassword(stored, wrong, kPhrases)) << wrong;
}

// A password whose UTF-8 fills whole blocks and ends in 0x80 (stored
// without padding) still opens the lock, and only it does.
TEST(LockPasswordTest, WholeBlockPasswordEndingIn0x80StillChecks) {
  const QString password = QString::fromUtf8("abcdefghijklmn\xc3\x80");  // 16 bytes, "...À"
  ASSERT_EQ(password.toUtf8().size(), 16);
  const QString stored = encryptLockPassword(password, kPhrases);
  EXPECT_TRUE(checkLockPassword(stored, password, kPhrases));
  for (const char* wrong : {"abcdefghijklmn\xc3", "abcdefghijklmn", "abcdefghijklmn\xef\xbf\xbd"})
    EXPECT_FALSE(checkLockPassword(stored, QString::fromUtf8(wrong), kPhrases)) << wrong;
}

TEST(LockPasswordTest, NonAsciiPasswordIsUtf8BothWays) {
  const QString password = QString::fromUtf8("Pässwörd-密码");
  const QString stored = encryptLockPassword(password, kPhrases);
  EXPECT_TRUE(checkLockPassword(stored, password, kPhrases));
  EXPECT_FALSE(checkLockPassword(stored, "Passwort", kPhrases));
}

TEST(LockPasswordTest, OtherPhrasesOrDamagedTextNeverCheck) {
  const QString stored = encryptLockPassword("Secret", kPhrases);
  const LockPhrases other{"AnotherKeyPhraseOf25Chars", kPhrases.iv};
  EXPECT_FALSE(checkLockPassword(stored, "Secret", other));
  EXPECT_FALSE(checkLockPassword(stored, "Secret", LockPhrases{}));
  for (const char* damaged : {"", "zz", "312b1c8c", "not hex at all"})
    EXPECT_FALSE(checkLockPassword(damaged, "abc", kPhrases)) << damaged;
  EXPECT_TRUE(encryptLockPassword("Secret", LockPhrases{}).isEmpty());
}

TEST(LockPasswordTest, PaddingIsCutAtTheLastNonZeroByteOnlyWhenItIs0x80) {
  EXPECT_EQ(QAESEncryption::removePadding(QByteArray("ab\x80\0\0", 5)), QByteArray("ab"));
  EXPECT_EQ(QAESEncryption::removePadding(QByteArray("ab\0\0", 4)), QByteArray("ab\0\0", 4));
  EXPECT_EQ(QAESEncryption::removePadding(QByteArray()), QByteArray());
}

}  // namespace
