#pragma once

#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QString>
#include <string_view>

namespace velnor {

// The vault's password-based encryption. The encrypted text form is
// Base64(IV) ":" Base64(ciphertext), the ciphertext being the PKCS#7-padded UTF-8
// plaintext under AES-256-CTR with the key PBKDF2-HMAC-SHA-256(password, salt,
// 10,000 iterations, 32 bytes). Failures, in the order they are checked:
//   - not exactly two ":"-separated parts: Failure "Invalid encrypted data format"
//   - a part (or the salt) that is not Base64: FormatFailure
//   - ciphertext not whole blocks: InvalidArgumentFailure
//       "Input data length must be a multiple of cipher's block size"
//   - bad padding (wrong key, damaged data): InvalidArgumentFailure
//       "Invalid or corrupted pad block"
namespace VaultCipher {

constexpr int kSaltSize = 16;
constexpr int kIvSize = 16;

// A new salt as standard Base64 text (16 random bytes, 24 characters).
[[nodiscard]] QString generateSalt();

// Strict standard Base64 decoding; throws FormatFailure on anything else.
[[nodiscard]] QByteArray decodeBase64(const QString& text);

// The 32-byte vault key for a password (UTF-8 bytes) and a Base64 salt text.
[[nodiscard]] SecretBytes deriveKey(const SecretBytes& passwordUtf8, const QString& salt);
[[nodiscard]] SecretBytes deriveKey(const QString& password, const QString& salt);

// Encrypts UTF-8 plaintext with an already derived key and a fresh IV.
[[nodiscard]] QString encryptWithKey(std::string_view plaintextUtf8, const SecretBytes& key);

// Decrypts to UTF-8 bytes with an already derived key. Malformed UTF-8 in the
// result is replaced by U+FFFD rather than failing.
[[nodiscard]] SecretBytes decryptWithKey(const QString& encrypted, const SecretBytes& key);

// Password-and-salt forms: derive the key, then as above.
[[nodiscard]] QString encryptData(const QString& plaintext, const QString& password,
                                  const QString& salt);
[[nodiscard]] QString decryptData(const QString& encrypted, const QString& password,
                                  const QString& salt);
[[nodiscard]] SecretBytes decryptData(const QString& encrypted, const SecretBytes& passwordUtf8,
                                      const QString& salt);

} // namespace VaultCipher
} // namespace velnor
