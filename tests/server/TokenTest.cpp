// Access tokens and the base64url codec under them.
#include "crypto/Digest.h"
#include "tokens/AccessTokens.h"
#include "tokens/Jwt.h"

#include <gtest/gtest.h>

using namespace velnor::accountd;

namespace {

// Time moves only when a test changes now, which is in milliseconds.
class FixedClock final : public Clock {
public:
    std::int64_t nowMs() const override { return now; }
    std::int64_t now = 1'700'000'000'000;
};

const std::string kSecret(32, 's');

TEST(Base64Url, RoundTripsEveryTailLengthAndRejectsNonCanonicalText) {
    // Lengths 0 to 5 cover each remainder of the length modulo 3 twice, so every form of the final
    // group is round-tripped.
    for (const std::string bytes : {"", "f", "fo", "foo", "foob", "fooba", "\xff\xfe\x00\x01"}) {
        std::string decoded;
        ASSERT_TRUE(base64UrlDecode(base64UrlEncode(bytes), decoded)) << bytes;
        EXPECT_EQ(decoded, bytes);
    }
    // The expected text uses '-' and '_' and has no padding: the base64url alphabet.
    EXPECT_EQ(base64UrlEncode("\xfb\xff"), "-_8");
    std::string out;
    // Refused: padding, a single character, and '+' or '/' from the standard alphabet.
    for (const char* bad : {"Zm9v=", "Z", "Zm+v", "Zm/v", "Zh"}) // "Zh": stray low bits
        EXPECT_FALSE(base64UrlDecode(bad, out)) << bad;
}

TEST(AccessTokens, CarryTheClaimsAndExpireAtTheirLifetime) {
    FixedClock clock;
    // Tokens are issued with a lifetime of 900 seconds.
    const AccessTokens tokens(kSecret, clock, 900);
    const std::string token = tokens.issue("account-1", "a@b.co", "session-1");

    auto check = tokens.check(token);
    ASSERT_EQ(check.outcome, AccessTokens::Outcome::Valid);
    EXPECT_EQ(check.claims.accountId, "account-1");
    EXPECT_EQ(check.claims.email, "a@b.co");
    EXPECT_EQ(check.claims.sessionId, "session-1");

    // 899 999 ms after issue the token is still valid; one more millisecond reaches 900 000 ms,
    // where it expires.
    clock.now += 899'999;
    EXPECT_EQ(tokens.check(token).outcome, AccessTokens::Outcome::Valid);
    clock.now += 1;
    EXPECT_EQ(tokens.check(token).outcome, AccessTokens::Outcome::Expired);
}

TEST(AccessTokens, RefuseTokensNotSignedWithHs256UnderOurSecret) {
    FixedClock clock;
    const AccessTokens tokens(kSecret, clock, 900);
    // exp is in seconds and far beyond the clock's 1 700 000 000 s, so only the change under test
    // can make a token invalid.
    const nlohmann::json claims = {
        {"iss", AccessTokens::kIssuer}, {"sub", "a"}, {"email", "a@b.co"}, {"sid", "s"}, {"iat", 1},
        {"exp", 4'000'000'000}};
    const std::string body = base64UrlEncode(claims.dump());
    // Signs with HMAC-SHA256 whatever header it is given, so the HS512 case carries a correct
    // signature under our key and only its header can cause the refusal.
    const auto withHeader = [&](const std::string& header, const std::string& key) {
        const std::string input = base64UrlEncode(header) + "." + body;
        return input + "." + base64UrlEncode(hmacSha256(key, input));
    };
    nlohmann::json foreignIssuer = claims;
    foreignIssuer["iss"] = "someone-else";
    nlohmann::json textExpiry = claims;
    // The same expiry written as a string must be refused rather than read as a number.
    textExpiry["exp"] = "4000000000";

    // The unchanged claims pass, so each refusal below is caused by its single change.
    EXPECT_EQ(tokens.check(signHs256(claims, kSecret)).outcome, AccessTokens::Outcome::Valid);
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"alg none, no signature", base64UrlEncode(R"({"alg":"none"})") + "." + body + "."},
        {"HS512 header, our secret", withHeader(R"({"alg":"HS512","typ":"JWT"})", kSecret)},
        {"HS256, other secret", signHs256(claims, std::string(32, 'o'))},
        {"foreign issuer", signHs256(foreignIssuer, kSecret)},
        {"expiry as text", signHs256(textExpiry, kSecret)},
        {"extra segment", signHs256(claims, kSecret) + ".x"},
        {"not base64", "!!.!!.!!"},
    };
    for (const auto& [name, token] : refused)
        EXPECT_EQ(tokens.check(token).outcome, AccessTokens::Outcome::Invalid) << name;
}

} // namespace
