#include "lock_password.h"

#include <QCryptographicHash>

#include "qaesencryption.h"

namespace {

QByteArray keyOf(const LockPhrases& p) { return QCryptographicHash::hash(p.key, QCryptographicHash::Sha256); }
QByteArray ivOf(const LockPhrases& p) { return QCryptographicHash::hash(p.iv, QCryptographicHash::Md5); }

}  // namespace

QString encryptLockPassword(const QString& password, const LockPhrases& phrases) {
  if (!phrases.valid()) return {};
  QAESEncryption aes(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
  return QString::fromLatin1(aes.encode(password.toUtf8(), keyOf(phrases), ivOf(phrases)).toHex());
}

bool checkLockPassword(const QString& stored, const QString& entered, const LockPhrases& phrases) {
  if (!phrases.valid() || entered.isEmpty()) return false;
  const int zero = stored.indexOf(QChar(0));
  const QByteArray cipher = QByteArray::fromHex(stored.left(zero).toLatin1());
  if (cipher.isEmpty()) return false;
  QAESEncryption aes(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
  const QByteArray decoded = aes.decode(cipher, keyOf(phrases), ivOf(phrases));
  const QByteArray wanted = entered.toUtf8();
  const auto matches = [&wanted](QByteArray plain) {
    const int end = plain.indexOf('\0');
    if (end >= 0) plain.truncate(end);
    return plain == wanted;
  };
  // A password that fills whole blocks is stored without padding; when its
  // last byte is 0x80 (UTF-8 of U+0080..U+07BF and others ends so) the
  // padding rule would cut it, so the whole blocks are compared as well.
  return matches(QAESEncryption::removePadding(decoded)) || matches(decoded);
}
