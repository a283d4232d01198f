#pragma once

#include "Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velnor::accountd {

struct AccessClaims {
    std::string accountId;
    std::string email;
    std::string sessionId;
    std::int64_t expiresAt = 0; // seconds since the epoch
};

// Short-lived bearer tokens that name the account and the device session they
// were issued for. The session is still checked against the store on every
// request, so a revoked device loses access before its token expires.
class AccessTokens {
public:
    static constexpr const char* kIssuer = "velnor-accountd";

    AccessTokens(std::string secret, const Clock& clock, std::int64_t ttlSeconds);

    std::string issue(const std::string& accountId, const std::string& email,
                      const std::string& sessionId) const;

    enum class Outcome { Valid, Expired, Invalid };
    struct Check {
        Outcome outcome = Outcome::Invalid;
        AccessClaims claims;
    };
    Check check(const std::string& token) const;

private:
    std::string m_secret;
    const Clock& m_clock;
    std::int64_t m_ttlSeconds;
};

} // namespace velnor::accountd
