/*
 * Derives keys by PBKDF2 with HMAC-SHA-256, using one OpenSSL EVP_MAC context that is keyed once
 * with the password and reused for every HMAC of every output block. Each 32-byte block T starts
 * from HMAC(salt || big-endian block index), then XORs in each further iterated HMAC. Blocks are
 * concatenated, and the last one is cut to the requested length. The intermediate U and T buffers
 * are cleansed before returning.
 */
#include "crypto/Pbkdf2.h"

#include "crypto/CryptoFailures.h"

#include <array>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace velnor {
namespace {

constexpr std::size_t kDigestSize = 32; // SHA-256

struct MacDeleter {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

[[noreturn]] void failHmac() {
    throw Failure(QStringLiteral("HMAC-SHA-256 is not available"));
}

// One HMAC-SHA-256 keyed with the password. EVP_MAC_init with no key re-arms the
// context with the key it already holds, so each of the 10,000 rounds costs two
// SHA-256 compressions of the message, not a re-keying.
class HmacSha256 {
public:
    explicit HmacSha256(const SecretBytes& key) {
        m_mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (!m_mac)
            failHmac();
        m_ctx.reset(EVP_MAC_CTX_new(m_mac.get()));
        if (!m_ctx)
            failHmac();
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        // HMAC accepts an empty key; OpenSSL wants a non-null pointer for it.
        static const unsigned char kEmpty = 0;
        const unsigned char* keyBytes = key.isEmpty() ? &kEmpty : key.data();
        if (EVP_MAC_init(m_ctx.get(), keyBytes, key.size(), params) != 1)
            failHmac();
        // Marks the context as ready, so the first compute skips re-arming; every later compute
        // re-arms it first, since the previous one ended with EVP_MAC_final.
        m_keyed = true;
    }

    // out may alias message, because the iteration loop passes u for both; the update consumes the
    // whole message before final writes the digest.
    void compute(const unsigned char* message, std::size_t size, unsigned char* out) {
        if (!m_keyed && EVP_MAC_init(m_ctx.get(), nullptr, 0, nullptr) != 1)
            failHmac();
        m_keyed = false;
        std::size_t written = 0;
        if (EVP_MAC_update(m_ctx.get(), message, size) != 1 ||
            EVP_MAC_final(m_ctx.get(), out, &written, kDigestSize) != 1 || written != kDigestSize)
            failHmac();
    }

private:
    std::unique_ptr<EVP_MAC, MacDeleter> m_mac;
    std::unique_ptr<EVP_MAC_CTX, MacDeleter> m_ctx;
    bool m_keyed = false; // freshly initialised, no re-arming needed for the first use
};

} // namespace

Pbkdf2::Pbkdf2(int iterations, int keyLength) : m_iterations(iterations), m_keyLength(keyLength) {
    if (iterations < 1)
        throw InvalidArgumentFailure(QStringLiteral("Iteration count must be positive"));
    // Only whole bytes are accepted: 256 passes, while 0 and 12 throw.
    if (keyLength < 8 || keyLength % 8 != 0)
        throw InvalidArgumentFailure(
            QStringLiteral("Key length must be a positive number of bytes"));
}

SecretBytes Pbkdf2::deriveKey(const QByteArray& salt, const QString& password) const {
    return deriveKey(salt, SecretBytes::fromUtf8(password));
}

SecretBytes Pbkdf2::deriveKey(const QByteArray& salt, const SecretBytes& passwordUtf8) const {
    // HMAC itself hashes a key longer than its 64-byte block first, as RFC 2104 says.
    HmacSha256 hmac(passwordUtf8);
    // Bits to bytes: the vault's 256 becomes 32, exactly one HMAC block.
    const std::size_t outputSize = static_cast<std::size_t>(m_keyLength / 8);
    SecretBytes output(outputSize);

    // Holds the salt followed by four bytes for the block index, which are rewritten on each pass
    // of the loop below.
    SecretBytes firstMessage(static_cast<std::size_t>(salt.size()) + 4);
    if (!salt.isEmpty())
        std::copy(salt.cbegin(), salt.cend(), firstMessage.data());
    std::array<unsigned char, kDigestSize> u{};
    std::array<unsigned char, kDigestSize> t{};

    std::size_t produced = 0;
    // With outputSize 40, block 1 yields 32 bytes and block 2 the remaining 8.
    for (std::uint32_t block = 1; produced < outputSize; ++block) {
        unsigned char* index = firstMessage.data() + salt.size();
        index[0] = static_cast<unsigned char>(block >> 24);
        index[1] = static_cast<unsigned char>(block >> 16);
        index[2] = static_cast<unsigned char>(block >> 8);
        index[3] = static_cast<unsigned char>(block);

        hmac.compute(firstMessage.data(), firstMessage.size(), u.data());
        t = u;
        // Starting at round 1 means the HMAC above counts as the first of m_iterations, so
        // iterations == 1 gives T = U1.
        for (int round = 1; round < m_iterations; ++round) {
            hmac.compute(u.data(), u.size(), u.data());
            for (std::size_t i = 0; i < kDigestSize; ++i)
                t[i] ^= u[i];
        }
        const std::size_t take = std::min(kDigestSize, outputSize - produced);
        std::copy_n(t.begin(), take, output.data() + produced);
        produced += take;
    }
    OPENSSL_cleanse(u.data(), u.size());
    OPENSSL_cleanse(t.data(), t.size());
    return output;
}

} // namespace velnor
