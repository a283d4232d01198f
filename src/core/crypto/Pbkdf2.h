#pragma once

#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QString>

namespace velnor {

// PBKDF2 (RFC 8018) with HMAC-SHA-256 as its pseudo-random function. The vault
// uses 10,000 iterations and a 256-bit key. The password is used as its exact
// UTF-8 bytes: no trimming, no Unicode normalisation.
class Pbkdf2 {
public:
    static constexpr int kVaultIterations = 10000;
    static constexpr int kVaultKeyLength = 256;

    // keyLength is in bits and must be a positive multiple of 8.
    Pbkdf2(int iterations, int keyLength);

    int iterations() const noexcept { return m_iterations; }
    int keyLength() const noexcept { return m_keyLength; }

    [[nodiscard]] SecretBytes deriveKey(const QByteArray& salt, const QString& password) const;
    [[nodiscard]] SecretBytes deriveKey(const QByteArray& salt,
                                        const SecretBytes& passwordUtf8) const;

private:
    int m_iterations;
    int m_keyLength;
};

} // namespace velnor
