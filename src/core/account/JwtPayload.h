#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velnor {

// The two claims the client reads from an access token. The signature is not
// checked: the token is only a hint for when to renew it and whose it is; the
// account service checks it on every request.
struct JwtPayload {
    std::optional<qint64> exp; // seconds since the Unix epoch
    std::optional<QString> email;

    // Nothing when the text is not a JSON Web Token with a JSON object payload.
    static std::optional<JwtPayload> decode(const QString& token);

    // Expired when `nowMs` (ms since the epoch) is after `exp`. A token we cannot read counts as
    // expired, so it is renewed rather than sent as if it were good.
    static bool isExpired(const QString& token, qint64 nowMs);
};

} // namespace velnor
