// The UI password as the lock file stores it: AES-256-CBC with a key from
// SHA-256 of the key phrase and a vector from MD5 of the vector phrase, in
// lower-case hexadecimal. The password's text is UTF-8 in both directions.
#pragma once

#include <QString>

#include "lock_phrases.h"

// Empty when the phrases are missing.
QString encryptLockPassword(const QString& password, const LockPhrases& phrases);
// True when `stored` decrypts to exactly `entered`.
bool checkLockPassword(const QString& stored, const QString& entered, const LockPhrases& phrases);
// True when `stored` decrypts to some password (non-empty UTF-8 text), so
// that an entered one can match it; false for text that is not whole
// cipher blocks in hexadecimal or that was written with other phrases.
bool lockPasswordDecryptable(const QString& stored, const LockPhrases& phrases);
