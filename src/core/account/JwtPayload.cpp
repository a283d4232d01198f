/*
 * Reads the exp and email claims from the middle segment of a JWT without checking its signature;
 * isExpired builds on decode and treats anything unreadable as expired.
 */
#include "account/JwtPayload.h"

#include "account/HttpClient.h"

#include <QByteArray>
#include <QStringList>
#include <cmath>

namespace velnor {

std::optional<JwtPayload> JwtPayload::decode(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // JWTs leave out the Base64 padding, which the strict decoder insists on.
    QByteArray encoded = parts[1].toLatin1();
    // Pads to a multiple of four: a 22-character segment gets two '=', a 24-character one none.
    encoded.append((4 - encoded.size() % 4) % 4, '=');
    auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto claims = HttpClient::parseBody(*decoded);
    if (!claims.is_object())
        return std::nullopt;

    JwtPayload payload;
    if (auto exp = claims.find("exp"); exp != claims.end() && exp->is_number()) {
        const double seconds = exp->get<double>();
        // Non-finite or huge values are ignored, which keeps exp * 1000 in isExpired within
        // qint64; fractions are floored, 1700000000.7 to 1700000000.
        if (std::isfinite(seconds) && std::fabs(seconds) < 1e15)
            payload.exp = static_cast<qint64>(std::floor(seconds));
    }
    if (auto email = claims.find("email"); email != claims.end() && email->is_string())
        payload.email = QString::fromStdString(email->get<std::string>());
    return payload;
}

bool JwtPayload::isExpired(const QString& token, qint64 nowMs) {
    const auto payload = decode(token);
    if (!payload || !payload->exp)
        return true;
    // Strictly after: at nowMs equal to exp * 1000 the token still counts as valid.
    return nowMs > *payload->exp * 1000;
}

} // namespace velnor
