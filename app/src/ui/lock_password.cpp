#include "lock_password.h"

#include <QCryptographicHash>
#include <QList>
#include <QRegularExpression>

#include "qaesencryption.h"

namespace {

QByteArray keyOf(const LockPhrases& p) { return QCryptographicHash::hash(p.key, QCryptographicHash::Sha256); }
QByteArray ivOf(const LockPhrases& p) { return QCryptographicHash::hash(p.iv, QCryptographicHash::Md5); }

// The texts `stored` may hold, each cut at its first zero byte: a password
// that fills whole blocks is stored without padding; when its last byte is
// 0x80 (UTF-8 of U+0080..U+07BF and others ends so) the padding rule would
// cut it, so the whole blocks are a candidate as well. Empty when `stored`
// is not a cipher text.
QList<QByteArray> decryptedCandidates(const QString& stored, const LockPhrases& phrases) {
  if (!phrases.valid()) return {};
  const int zero = stored.indexOf(QChar(0));
  const QString hex = stored.left(zero);
  if (hex.isEmpty() || hex.size() % 32 != 0 ||
      hex.contains(QRegularExpression("[^0-9A-Fa-f]")))
    return {};
  QAESEncryption aes(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
  const QByteArray decoded = aes.decode(QByteArray::fromHex(hex.toLatin1()), keyOf(phrases), ivOf(phrases));
  QList<QByteArray> candidates;
  for (QByteArray plain : {QAESEncryption::removePadding(decoded), decoded}) {
    const int end = plain.indexOf('\0');
    if (end >= 0) plain.truncate(end);
    candidates << plain;
  }
  return candidates;
}

}  // namespace

QString encryptLockPassword(const QString& password, const LockPhrases& phrases) {
  if (!phrases.valid()) return {};
  QAESEncryption aes(QAESEncryption::AES_256, QAESEncryption::CBC, QAESEncryption::ISO);
  return QString::fromLatin1(aes.encode(password.toUtf8(), keyOf(phrases), ivOf(phrases)).toHex());
}

bool checkLockPassword(const QString& stored, const QString& entered, const LockPhrases& phrases) {
  return !entered.isEmpty() && decryptedCandidates(stored, phrases).contains(entered.toUtf8());
}

bool lockPasswordDecryptable(const QString& stored, const LockPhrases& phrases) {
  for (const QByteArray& plain : decryptedCandidates(stored, phrases)) {
    if (!plain.isEmpty() && QString::fromUtf8(plain).toUtf8() == plain) return true;
  }
  return false;
}
