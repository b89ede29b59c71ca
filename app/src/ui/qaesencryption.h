// AES-256 in CBC mode with the UI lock's padding (one 0x80 byte, then zero
// bytes up to a whole block; nothing when the data already fills whole
// blocks). The cipher itself is OpenSSL's.
#pragma once

#include <QByteArray>
#include <QObject>

class QAESEncryption : public QObject {
 public:
  enum Aes { AES_256 };
  enum Mode { CBC };
  enum Padding { ISO };

  QAESEncryption(Aes level, Mode mode, Padding padding);

  // `key` 32 bytes, `iv` 16 bytes. Empty on a wrong key or vector size.
  QByteArray encode(const QByteArray& plain, const QByteArray& key, const QByteArray& iv) const;
  // Whole blocks in, whole blocks out (padding still there); empty on a
  // wrong size.
  QByteArray decode(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv) const;
  // Cuts the padding: at the last non-zero byte when that byte is 0x80.
  static QByteArray removePadding(const QByteArray& data);
};
