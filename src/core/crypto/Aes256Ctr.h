#pragma once

#include "crypto/SecretBytes.h"

#include <QByteArray>

namespace velnor {

// AES-256 in counter mode. The counter block starts at the IV and is incremented
// as one 128-bit big-endian integer (carrying across all 16 bytes and wrapping
// from all ones to zero). Encryption and decryption are the same operation.
class Aes256Ctr {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kBlockSize = 16;

    // key must be 32 bytes and iv 16 bytes; anything else throws InvalidArgumentFailure.
    Aes256Ctr(const SecretBytes& key, const QByteArray& iv);

    [[nodiscard]] QByteArray apply(const QByteArray& input) const;
    // In place, for buffers that hold secrets.
    void applyInPlace(unsigned char* data, std::size_t size) const;

private:
    SecretBytes m_key;
    QByteArray m_iv;
};

} // namespace velnor
