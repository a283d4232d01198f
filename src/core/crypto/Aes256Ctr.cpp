/*
 * Wraps OpenSSL's EVP AES-256-CTR behind a key and IV that are checked at construction. apply
 * copies its input and runs applyInPlace on the copy. applyInPlace creates a fresh cipher context
 * on each call, so every call restarts the keystream at the IV.
 */
#include "crypto/Aes256Ctr.h"

#include "crypto/CryptoFailures.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>

namespace velnor {
namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

[[noreturn]] void failCipher() {
    throw Failure(QStringLiteral("AES-256-CTR failed"));
}

} // namespace

Aes256Ctr::Aes256Ctr(const SecretBytes& key, const QByteArray& iv) : m_key(key), m_iv(iv) {
    if (key.size() != kKeySize)
        throw InvalidArgumentFailure(QStringLiteral("Key length must be 32 bytes"));
    if (iv.size() != kBlockSize)
        throw InvalidArgumentFailure(QStringLiteral("IV length must be 16 bytes"));
}

QByteArray Aes256Ctr::apply(const QByteArray& input) const {
    QByteArray output = input;
    // Forces a private buffer so the in-place cipher does not write through to data the caller's
    // array implicitly shares.
    output.detach();
    applyInPlace(reinterpret_cast<unsigned char*>(output.data()),
                 static_cast<std::size_t>(output.size()));
    return output;
}

// OpenSSL's CTR mode increments the whole 16-byte counter block big-endian and
// wraps to zero, which is exactly the vault's counter rule.
void Aes256Ctr::applyInPlace(unsigned char* data, std::size_t size) const {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, m_key.data(),
                                   reinterpret_cast<const unsigned char*>(m_iv.constData())) != 1)
        failCipher();
    while (size > 0) {
        // EVP_EncryptUpdate takes an int length, so large buffers go through in chunks of at most
        // INT_MAX / 2 bytes; the one context carries the counter on from chunk to chunk.
        const int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
        int written = 0;
        if (EVP_EncryptUpdate(ctx.get(), data, &written, data, chunk) != 1 || written != chunk)
            failCipher();
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
}

} // namespace velnor
