/*
 * Issues and redeems six-digit one-time codes, storing only an HMAC of each under the configured
 * code key. issue stores a fresh code's hash with an expiry of now plus the configured lifetime.
 * redeem records an attempt through the store and, on a match, asks the store to consume the
 * stored hash.
 */
#include "api/OneTimeCodes.h"

#include "crypto/Digest.h"
#include "crypto/Random.h"

namespace velnor::accountd {

std::string OneTimeCodes::hashOf(const std::string& accountId, const std::string& purpose,
                                 const std::string& code) const {
    // The account id and purpose are bound into the hash with newline separators. A code issued
    // for one purpose or account therefore hashes differently from the same digits for another.
    return toHex(hmacSha256(m_context.codeKey, accountId + '\n' + purpose + '\n' + code));
}

std::string OneTimeCodes::issue(const std::string& accountId, const std::string& purpose) {
    const std::string code = randomDigits(6);
    m_context.store.putCode(accountId, purpose, hashOf(accountId, purpose, code),
                            m_context.clock.nowMs() + m_context.limits.codeLifetimeMs);
    return code;
}

bool OneTimeCodes::redeem(const std::string& accountId, const std::string& purpose,
                          const std::string& code) {
    const auto stored = m_context.store.takeCodeAttempt(
        accountId, purpose, m_context.limits.codeAttempts, m_context.clock.nowMs());
    // A missing stored hash or a mismatch answers false. The comparison takes the same time
    // whichever digits differ.
    if (!stored || !constantTimeEquals(*stored, hashOf(accountId, purpose, code)))
        return false;
    return m_context.store.consumeCode(accountId, purpose, *stored);
}

} // namespace velnor::accountd
