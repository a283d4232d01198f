#pragma once

#include "Clock.h"
#include "crypto/PasswordHasher.h"
#include "limits/RateLimiter.h"
#include "mail/Mailer.h"
#include "store/Store.h"
#include "tokens/AccessTokens.h"

#include <cstdint>
#include <string>

namespace velnor::accountd {

struct Limits {
    // Per client address, shared by sign-up, login, verify, forgot and reset.
    int authBurst = 10;
    int authPerMinute = 1;
    // Per e-mail address and hour, across all instances.
    int mailsPerHour = 5;
    int failedLoginsPerHour = 100;
    // Per one-time code.
    int codeAttempts = 5;
    std::int64_t codeLifetimeMs = 10 * 60 * 1000;
};

// Everything a request handler may use; built once by AccountServer.
struct ApiContext {
    Store& store;
    Mailer& mailer;
    const Clock& clock;
    AccessTokens& accessTokens;
    PasswordHasher& passwords;
    RateLimiter& authLimiter;
    std::string codeKey; // keys the hashes of one-time codes
    Limits limits;
    bool trustForwardedFor = false;
};

} // namespace velnor::accountd
