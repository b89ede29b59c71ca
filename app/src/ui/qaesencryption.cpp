/*
 * Encrypts and decrypts byte arrays with AES-256-CBC through OpenSSL's EVP interface. Encoding
 * pads the data before the shared cipher routine; decoding uses that routine alone and leaves the
 * padding in place, so a caller strips it in a separate step. Nothing is kept between calls, and a
 * failed cipher step yields an empty array.
 */
#include "qaesencryption.h"

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int kBlock = 16;
constexpr int kKeySize = 32;

// Thirteen bytes gain 0x80 and two zeros; sixteen bytes, or none, come back unchanged.
QByteArray pad(const QByteArray& plain) {
  QByteArray data = plain;
  if (data.size() % kBlock == 0) return data;
  data.append(char(0x80));
  while (data.size() % kBlock != 0) data.append('\0');
  return data;
}

QByteArray run(bool encrypt, const QByteArray& in, const QByteArray& key, const QByteArray& iv) {
  if (key.size() != kKeySize || iv.size() != kBlock || in.size() % kBlock != 0) return {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  if (!ctx) return {};
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return {};
  // Otherwise EVP would add a PKCS#7 block when encrypting and expect one when decrypting.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);  // our own padding, above
  QByteArray out(in.size() + kBlock, '\0');
  int written = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in.constData()),
                       in.size()) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
    return {};
  out.resize(written + tail);
  return out;
}

}  // namespace

QAESEncryption::QAESEncryption(Aes, Mode, Padding) {}

QByteArray QAESEncryption::encode(const QByteArray& plain, const QByteArray& key,
                                  const QByteArray& iv) const {
  return run(true, pad(plain), key, iv);
}

QByteArray QAESEncryption::decode(const QByteArray& cipher, const QByteArray& key,
                                  const QByteArray& iv) const {
  return run(false, cipher, key, iv);
}

QByteArray QAESEncryption::removePadding(const QByteArray& data) {
  // For "ab", 0x80 and 13 zeros the scan stops at index 2 and two bytes remain. Empty or all-zero
  // data ends at -1 and is returned whole.
  int last = data.size() - 1;
  while (last >= 0 && data.at(last) == '\0') --last;
  if (last >= 0 && static_cast<unsigned char>(data.at(last)) == 0x80) return data.left(last);
  return data;
}
