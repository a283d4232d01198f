/*
 * Implements the vault's text format. splitEncrypted decodes the IV and ciphertext halves, and
 * decryptParts checks their sizes, runs AES-256-CTR in place, strips the PKCS#7 padding and
 * repairs malformed UTF-8. encryptWithKey pads, encrypts and writes the Base64 text in one
 * allocation. Keys come from PBKDF2 over the Base64-decoded salt, and the password forms derive
 * the key and then call the key forms.
 */
#include "crypto/VaultCipher.h"

#include "crypto/Aes256Ctr.h"
#include "crypto/Base64.h"
#include "crypto/CryptoFailures.h"
#include "crypto/Pbkdf2.h"
#include "crypto/SecureRandom.h"
#include "crypto/Utf8.h"

#include <cstring>

namespace velnor::VaultCipher {
namespace {

constexpr int kBlock = Aes256Ctr::kBlockSize;

struct EncryptedParts {
    QByteArray iv;
    SecretBytes ciphertext; // decrypted in place
};

EncryptedParts splitEncrypted(const QString& encrypted) {
    const qsizetype colon = encrypted.indexOf(u':');
    // Exactly one colon is required: none, or a second one, throws before any Base64 decoding.
    if (colon < 0 || encrypted.indexOf(u':', colon + 1) >= 0)
        throw Failure(QStringLiteral("Invalid encrypted data format"));
    const QStringView text(encrypted);
    const SecretBytes iv = decodeBase64Strict(text.left(colon));
    // The IV is copied into a QByteArray for Aes256Ctr, while the ciphertext stays in SecretBytes
    // because it is decrypted in place.
    return {QByteArray(reinterpret_cast<const char*>(iv.data()), static_cast<qsizetype>(iv.size())),
            decodeBase64Strict(text.mid(colon + 1))};
}

SecretBytes decryptParts(EncryptedParts parts, const SecretBytes& key) {
    SecretBytes& plain = parts.ciphertext;
    if (plain.size() % kBlock != 0)
        throw InvalidArgumentFailure(
            QStringLiteral("Input data length must be a multiple of cipher's block size"));
    // The IV size is checked here, so a wrong-sized IV reports this message rather than the one
    // from the Aes256Ctr constructor.
    if (parts.iv.size() != kIvSize)
        throw InvalidArgumentFailure(QStringLiteral("Initialization vector must be 16 bytes"));
    Aes256Ctr(key, parts.iv).applyInPlace(plain.data(), plain.size());

    // PKCS#7: the last byte n must be 1..length and the last n bytes all equal n.
    const std::size_t size = plain.size();
    // An empty ciphertext passes the block check, but n is 0 for it, so it fails as a bad pad.
    const std::size_t n = size == 0 ? 0 : plain.data()[size - 1];
    bool padOk = n >= 1 && n <= size;
    for (std::size_t i = 0; padOk && i < n; ++i)
        padOk = plain.data()[size - 1 - i] == n;
    if (!padOk)
        throw InvalidArgumentFailure(QStringLiteral("Invalid or corrupted pad block"));
    // With 32 decrypted bytes ending in four 0x04 bytes, n is 4 and 28 bytes of plaintext remain.
    plain.truncate(size - n);
    return replaceMalformedUtf8(std::move(plain));
}

} // namespace

QString generateSalt() {
    return QString::fromLatin1(secureRandomBytes(kSaltSize).toBase64());
}

QByteArray decodeBase64(const QString& text) {
    const SecretBytes bytes = decodeBase64Strict(text);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

SecretBytes deriveKey(const SecretBytes& passwordUtf8, const QString& salt) {
    return Pbkdf2(Pbkdf2::kVaultIterations, Pbkdf2::kVaultKeyLength)
        .deriveKey(decodeBase64(salt), passwordUtf8);
}

SecretBytes deriveKey(const QString& password, const QString& salt) {
    return deriveKey(SecretBytes::fromUtf8(password), salt);
}

QString encryptWithKey(std::string_view plaintextUtf8, const SecretBytes& key) {
    const QByteArray iv = secureRandomBytes(kIvSize);
    // Always adds 1 to 16 bytes: 10 plaintext bytes get six bytes of 0x06, and 16 bytes get a
    // whole extra block of 0x10, so the decrypt padding check always has a final byte to read.
    const std::size_t padding = kBlock - plaintextUtf8.size() % kBlock;
    SecretBytes buffer(plaintextUtf8.size() + padding);
    if (!plaintextUtf8.empty())
        std::memcpy(buffer.data(), plaintextUtf8.data(), plaintextUtf8.size());
    std::memset(buffer.data() + plaintextUtf8.size(), static_cast<int>(padding), padding);
    Aes256Ctr(key, iv).applyInPlace(buffer.data(), buffer.size());

    // Base64(iv) ":" Base64(ciphertext), built in one allocation.
    const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
    const std::size_t ivLength = base64Length(static_cast<std::size_t>(iv.size()));
    // Sized for the IV text (24 characters for 16 bytes), the colon and the ciphertext text. Each
    // encodeBase64Into call writes exactly base64Length characters, so every uninitialised slot
    // gets filled.
    QString text(static_cast<qsizetype>(ivLength + 1 + base64Length(buffer.size())),
                 Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    encodeBase64Into(out, ivBytes, static_cast<std::size_t>(iv.size()));
    out[ivLength] = u':';
    encodeBase64Into(out + ivLength + 1, buffer.data(), buffer.size());
    return text;
}

SecretBytes decryptWithKey(const QString& encrypted, const SecretBytes& key) {
    return decryptParts(splitEncrypted(encrypted), key);
}

QString encryptData(const QString& plaintext, const QString& password, const QString& salt) {
    const SecretBytes key = deriveKey(password, salt);
    const SecretBytes utf8 = SecretBytes::fromUtf8(plaintext);
    return encryptWithKey(utf8.view(), key);
}

SecretBytes decryptData(const QString& encrypted, const SecretBytes& passwordUtf8,
                        const QString& salt) {
    // Format errors of the text are reported before the (slow) key derivation.
    EncryptedParts parts = splitEncrypted(encrypted);
    return decryptParts(std::move(parts), deriveKey(passwordUtf8, salt));
}

QString decryptData(const QString& encrypted, const QString& password, const QString& salt) {
    const SecretBytes plain = decryptData(encrypted, SecretBytes::fromUtf8(password), salt);
    return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()),
                             static_cast<qsizetype>(plain.size()));
}

} // namespace velnor::VaultCipher
