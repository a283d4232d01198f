/*
 * Creates opaque refresh tokens and the SHA-256 hex digest the server keeps for each of them. The
 * same digest is used again for lookup.
 */
#include "tokens/RefreshTokens.h"

#include "crypto/Digest.h"
#include "crypto/Random.h"

namespace velnor::accountd {

IssuedRefreshToken issueRefreshToken() {
    IssuedRefreshToken issued;
    // 32 random bytes, base64url-encoded so the client can send them as text.
    issued.token = base64UrlEncode(randomBytes(32));
    issued.hash = refreshTokenHash(issued.token);
    return issued;
}

// Issuance and lookup must share this digest, or stored sessions will never match.
std::string refreshTokenHash(std::string_view token) {
    return toHex(sha256(token));
}

} // namespace velnor::accountd
