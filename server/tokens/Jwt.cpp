/*
 * Builds and verifies compact three-part JSON Web Tokens signed with HMAC-SHA256. The header is a
 * constant encoded once, so every signed token carries the same first part. Verification checks
 * the token's shape and signature before it decodes or parses anything. It then requires the
 * header to name HS256 and the payload to be a JSON object.
 */
#include "tokens/Jwt.h"

#include "crypto/Digest.h"

namespace velnor::accountd {

namespace {
const std::string kHeader = base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
}

std::string signHs256(const nlohmann::json& claims, std::string_view key) {
    // The signing input is header and payload, each base64url-encoded and joined by a dot. The
    // signature is the base64url HMAC of that text.
    std::string signingInput = kHeader + "." + base64UrlEncode(claims.dump());
    const std::string signature = base64UrlEncode(hmacSha256(key, signingInput));
    return signingInput + "." + signature;
}

// Exactly two dots are required. Zero, one, or three or more dots reject the token.
std::optional<nlohmann::json> verifyHs256(std::string_view token, std::string_view key) {
    const auto firstDot = token.find('.');
    if (firstDot == std::string_view::npos)
        return std::nullopt;
    const auto secondDot = token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos ||
        token.find('.', secondDot + 1) != std::string_view::npos)
        return std::nullopt;

    // The MAC covers the token's own encoded text, not a re-encoding of parsed JSON. Any byte
    // change in header or payload therefore fails the comparison.
    const std::string_view signingInput = token.substr(0, secondDot);
    std::string signature;
    if (!base64UrlDecode(token.substr(secondDot + 1), signature))
        return std::nullopt;
    // constantTimeEquals keeps the comparison time from depending on how many leading bytes match.
    if (!constantTimeEquals(signature, hmacSha256(key, signingInput)))
        return std::nullopt;

    std::string headerText, payloadText;
    if (!base64UrlDecode(token.substr(0, firstDot), headerText) ||
        !base64UrlDecode(token.substr(firstDot + 1, secondDot - firstDot - 1), payloadText))
        return std::nullopt;
    // With exceptions disabled, bad JSON parses to a discarded value that is not an object, so it
    // falls into the same rejection.
    const auto header = nlohmann::json::parse(headerText, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256")
        return std::nullopt;
    auto payload = nlohmann::json::parse(payloadText, nullptr, false);
    if (!payload.is_object())
        return std::nullopt;
    return payload;
}

} // namespace velnor::accountd
