/*
 * Issues and checks the service's HS256 access tokens. Signing and signature checking are left to
 * signHs256 and verifyHs256 under the one secret. The clock and TTL set the iat and exp claims,
 * both in seconds. check adds the claim rules that the raw verifier leaves to its caller: required
 * text fields, the fixed issuer and an integer expiry.
 */
#include "tokens/AccessTokens.h"

#include "tokens/Jwt.h"

namespace velnor::accountd {

AccessTokens::AccessTokens(std::string secret, const Clock& clock, std::int64_t ttlSeconds)
    : m_secret(std::move(secret)), m_clock(clock), m_ttlSeconds(ttlSeconds) {}

// exp is now plus the TTL in seconds. Example: TTL 900 issued at 1000 gives exp 1900.
std::string AccessTokens::issue(const std::string& accountId, const std::string& email,
                                const std::string& sessionId) const {
    const std::int64_t now = m_clock.nowSeconds();
    nlohmann::json claims = {{"iss", kIssuer},   {"sub", accountId}, {"email", email},
                             {"sid", sessionId}, {"iat", now},       {"exp", now + m_ttlSeconds}};
    return signHs256(claims, m_secret);
}

// Every early return leaves the default outcome Invalid with empty claims. Only a well-formed
// token from this issuer reaches the expiry comparison.
AccessTokens::Check AccessTokens::check(const std::string& token) const {
    Check result;
    const auto claims = verifyHs256(token, m_secret);
    if (!claims)
        return result;
    // Returns null for a missing or non-string claim, so the checks below cannot throw on a wrong
    // type.
    const auto text = [&](const char* key) -> const std::string* {
        auto it = claims->find(key);
        return it != claims->end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const auto exp = claims->find("exp");
    if (!text("sub") || !text("sid") || !text("email") || !text("iss") || *text("iss") != kIssuer ||
        exp == claims->end() || !exp->is_number_integer())
        return result;

    result.claims = {*text("sub"), *text("email"), *text("sid"), exp->get<std::int64_t>()};
    // The expiry bound is inclusive: with exp 1900, a check at second 1900 already reports
    // Expired.
    result.outcome =
        m_clock.nowSeconds() >= result.claims.expiresAt ? Outcome::Expired : Outcome::Valid;
    return result;
}

} // namespace velnor::accountd
