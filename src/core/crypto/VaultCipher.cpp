#include "crypto/VaultCipher.h"

#include "crypto/Aes256Ctr.h"
#include "crypto/CryptoFailures.h"
#include "crypto/Pbkdf2.h"
#include "crypto/SecureRandom.h"
#include "crypto/Utf8.h"

#include <QStringList>

#include <cstring>

namespace velnor::VaultCipher {
namespace {

constexpr int kBlock = Aes256Ctr::kBlockSize;

struct EncryptedParts {
    QByteArray iv;
    QByteArray ciphertext;
};

EncryptedParts splitEncrypted(const QString& encrypted) {
    const QStringList parts = encrypted.split(u':');
    if (parts.size() != 2)
        throw Failure(QStringLiteral("Invalid encrypted data format"));
    return {decodeBase64(parts[0]), decodeBase64(parts[1])};
}

SecretBytes decryptParts(const EncryptedParts& parts, const SecretBytes& key) {
    const auto& ciphertext = parts.ciphertext;
    if (ciphertext.size() % kBlock != 0)
        throw InvalidArgumentFailure(
            QStringLiteral("Input data length must be a multiple of cipher's block size"));
    if (parts.iv.size() != kIvSize)
        throw InvalidArgumentFailure(QStringLiteral("Initialization vector must be 16 bytes"));

    SecretBytes plain(ciphertext.constData(), static_cast<std::size_t>(ciphertext.size()));
    Aes256Ctr(key, parts.iv).applyInPlace(plain.data(), plain.size());

    // PKCS#7: the last byte n must be 1..length and the last n bytes all equal n.
    const std::size_t size = plain.size();
    const std::size_t n = size == 0 ? 0 : plain.data()[size - 1];
    bool padOk = n >= 1 && n <= size;
    for (std::size_t i = 0; padOk && i < n; ++i)
        padOk = plain.data()[size - 1 - i] == n;
    if (!padOk)
        throw InvalidArgumentFailure(QStringLiteral("Invalid or corrupted pad block"));
    plain.truncate(size - n);
    return replaceMalformedUtf8(std::move(plain));
}

} // namespace

QString generateSalt() {
    return QString::fromLatin1(secureRandomBytes(kSaltSize).toBase64());
}

QByteArray decodeBase64(const QString& text) {
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into '?', which Base64 rejects.
    if (!result)
        throw FormatFailure(QStringLiteral("Invalid Base64 text"));
    return std::move(result.decoded);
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
    const std::size_t padding = kBlock - plaintextUtf8.size() % kBlock;
    SecretBytes buffer(plaintextUtf8.size() + padding);
    if (!plaintextUtf8.empty())
        std::memcpy(buffer.data(), plaintextUtf8.data(), plaintextUtf8.size());
    std::memset(buffer.data() + plaintextUtf8.size(), static_cast<int>(padding), padding);
    Aes256Ctr(key, iv).applyInPlace(buffer.data(), buffer.size());

    const QByteArray ciphertext = QByteArray::fromRawData(
        reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(buffer.size()));
    return QString::fromLatin1(iv.toBase64() + ':' + ciphertext.toBase64());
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
    const EncryptedParts parts = splitEncrypted(encrypted);
    return decryptParts(parts, deriveKey(passwordUtf8, salt));
}

QString decryptData(const QString& encrypted, const QString& password, const QString& salt) {
    const SecretBytes plain = decryptData(encrypted, SecretBytes::fromUtf8(password), salt);
    return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()),
                             static_cast<qsizetype>(plain.size()));
}

} // namespace velnor::VaultCipher
