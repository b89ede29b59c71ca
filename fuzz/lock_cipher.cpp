// The UI lock's stored password as the lock file could hold it: any text,
// decrypted and unpadded with the station's phrases. Never a crash or a
// read past the cipher text, and a password encrypted here checks again.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lock_password.h"
#include "qaesencryption.h"
#include "scratch.h"

namespace {
const LockPhrases phrases{"station key phrase", "station iv phrase"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!seeding()) return 0;
  // Seeds: stored passwords as the lock window encrypts them.
  int n = 0;
  for (const char* password : {"supervisor", "p", "a password of more than one block", "\xc3\xa9t\xc3\xa9"})
    writeSeed("stored-" + std::to_string(n++), encryptLockPassword(QString::fromUtf8(password), phrases).toStdString());
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString stored = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<int>(size));
  (void)checkLockPassword(stored, "entered", phrases);
  const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<int>(size));
  (void)QAESEncryption::removePadding(raw);
  const QString password = QString::fromUtf8(raw);
  if (!password.isEmpty() && !password.contains(QChar(0)) &&
      !checkLockPassword(encryptLockPassword(password, phrases), password, phrases))
    std::abort();
  return 0;
}
