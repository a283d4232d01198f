/*
 * Wraps libsodium's Argon2id password hashing with cost parameters that are never set below the
 * class minimums. The constructor initialises libsodium before any hashing. It then hashes 32
 * random bytes once, so verifyAgainstDummy has a real hash to spend its effort on.
 */
#include "crypto/PasswordHasher.h"

#include "crypto/Random.h"

#include <algorithm>
#include <sodium.h>
#include <stdexcept>

namespace velnor::accountd {

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit)
    : m_opsLimit(std::max(opsLimit, kMinOpsLimit)), m_memLimit(std::max(memLimit, kMinMemLimit)) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    m_dummyHash = hash(randomBytes(32));
}

std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), m_opsLimit, m_memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("Out of memory while hashing a password");
    return out;
}

bool PasswordHasher::verify(std::string_view storedHash, std::string_view password) const {
    // libsodium reads the stored hash as a null-terminated string, so the view is first copied
    // into one.
    const std::string terminated(storedHash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(std::string_view storedHash) const {
    const std::string terminated(storedHash);
    // libsodium answers -1 for a string it cannot parse, and that counts here as needing a rehash,
    // just as 1 does.
    return crypto_pwhash_str_needs_rehash(terminated.c_str(), m_opsLimit, m_memLimit) != 0;
}

void PasswordHasher::verifyAgainstDummy(std::string_view password) const {
    (void)verify(m_dummyHash, password);
}

} // namespace velnor::accountd
