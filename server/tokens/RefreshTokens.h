#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velnor::accountd {

// Refresh tokens are 256 random bits handed to the client once; the store only
// ever sees their SHA-256, so a leaked database cannot be replayed as sessions.
struct IssuedRefreshToken {
    std::string token; // what the client receives
    std::string hash;  // what the store keeps (hex)
};

IssuedRefreshToken issueRefreshToken();
std::string refreshTokenHash(std::string_view token);

// A session's refresh token lapses this long after its last use...
constexpr std::int64_t kRefreshIdleLimitMs = 30LL * 24 * 3600 * 1000;
// ...and in any case this long after sign-in, since it is never rotated.
constexpr std::int64_t kRefreshAbsoluteLimitMs = 90LL * 24 * 3600 * 1000;

} // namespace velnor::accountd
