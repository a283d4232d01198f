// Access token renewal, expiry and the refresh token's lifetime limits.
#include "ServerHarness.h"
#include "crypto/Digest.h"
#include "tokens/Jwt.h"

using namespace velnor::accountd;
using namespace velnor::accountd::testing;

namespace {

class TokenRoutesTest : public ServerTest {};

// Seconds in a day, because advanceSeconds takes seconds.
constexpr std::int64_t kDay = 24 * 3600;

TEST_P(TokenRoutesTest, BothRenewalRoutesAnswerAWorkingTokenOr401) {
    const SignedIn user = server->signUp(uniqueEmail("renew"));
    for (const char* path : {"/auth/refresh", "/auth/validate-and-refresh"}) {
        SCOPED_TRACE(path);
        const Reply renewed = server->post(path, {{"refresh_token", user.refreshToken}});
        ASSERT_EQ(renewed.status, 200) << renewed.body.dump();
        // The renewed token must work on an authenticated route, not just be returned.
        EXPECT_EQ(server->get("/auth/sessions", renewed.body["token"]).status, 200);
        EXPECT_FALSE(renewed.body.contains("refresh_token")) << "refresh tokens are not rotated";

        EXPECT_EQ(server->post(path, {{"refresh_token", "not-a-token"}}).status, 401);
        // An access token in the refresh_token field is refused, so the two kinds of token cannot
        // stand in for each other.
        EXPECT_EQ(server->post(path, {{"refresh_token", user.token}}).status, 401);
        // A missing field is a malformed request (400), not a refused token (401).
        EXPECT_EQ(server->post(path, Json::object()).status, 400);
    }
}

TEST_P(TokenRoutesTest, ExpiredAccessTokenIsRefusedUntilRenewed) {
    // Restarted so that access tokens last 60 seconds, as the checks at 59 and 60 seconds show.
    restart(looseLimits(), 60);
    const SignedIn user = server->signUp(uniqueEmail("expiry"));
    server->clock.advanceSeconds(59);
    EXPECT_EQ(server->get("/auth/sessions", user.token).status, 200);
    // At exactly 60 s the token has expired, so its lifetime is an exclusive bound.
    server->clock.advanceSeconds(1);
    const Reply expired = server->get("/auth/sessions", user.token);
    EXPECT_EQ(expired.status, 401);
    // The error text names expiry, which tells it apart from a token that was rejected for another
    // reason.
    EXPECT_NE(expired.body["error"].get<std::string>().find("expired"), std::string::npos);

    // The refresh token is unaffected by the access token's expiry.
    const Reply renewed = server->post("/auth/refresh", {{"refresh_token", user.refreshToken}});
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(server->get("/auth/sessions", renewed.body["token"]).status, 200);
}

TEST_P(TokenRoutesTest, RefreshTokenLapsesAfter30IdleDaysAnd90DaysInAll) {
    const SignedIn idle = server->signUp(uniqueEmail("idle"));
    const SignedIn busy = server->signUp(uniqueEmail("busy"));
    const auto renew = [&](const SignedIn& who) {
        return server->post("/auth/validate-and-refresh", {{"refresh_token", who.refreshToken}})
            .status;
    };

    // Used every 29 days, the busy session lives until day 90, not beyond.
    for (int day = 29; day <= 87; day += 29) {
        // The loop runs on days 29, 58 and 87. The busy session is renewed each time; the idle one
        // only on day 29.
        server->clock.advanceSeconds(29 * kDay);
        EXPECT_EQ(renew(busy), 200) << "day " << day;
        if (day == 29) {
            EXPECT_EQ(renew(idle), 200) << "29 idle days are fine";
        }
    }
    // Day 87: the idle session was last used on day 29.
    EXPECT_EQ(renew(idle), 401);
    // Day 90 plus one second since sign-up: the busy session was used three days ago, yet the
    // total limit has passed.
    server->clock.advanceSeconds(3 * kDay + 1);
    EXPECT_EQ(renew(busy), 401);
}

TEST_P(TokenRoutesTest, ForgedOrMangledAccessTokensAreRefused) {
    const SignedIn user = server->signUp(uniqueEmail("forgery"));
    // The payload is the middle segment, between the first dot and the last one.
    const std::string payload = user.token.substr(user.token.find('.') + 1,
                                                  user.token.rfind('.') - user.token.find('.') - 1);
    std::string claimsText;
    ASSERT_TRUE(base64UrlDecode(payload, claimsText));
    Json claims = Json::parse(claimsText);
    Json otherAccount = claims;
    otherAccount["sub"] = "someone-else";

    // A header claiming no algorithm, the real payload, and an empty signature after the final
    // dot.
    const std::string unsignedToken =
        base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + payload + ".";
    // The substring keeps its leading dot, so it is appended straight after the swapped payload.
    const std::string signature = user.token.substr(user.token.rfind('.'));
    // "other secret" is a well-formed token signed with a different 32-byte key; "signature cut"
    // keeps only four characters after the last dot.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"alg none", unsignedToken},
        {"other secret", signHs256(nlohmann::json::parse(claimsText), std::string(32, 'x'))},
        {"payload swapped", user.token.substr(0, user.token.find('.') + 1) +
                                base64UrlEncode(otherAccount.dump()) + signature},
        {"signature cut", user.token.substr(0, user.token.rfind('.') + 5)},
        {"garbage", "a.b.c"},
        {"empty", ""},
    };
    for (const auto& [name, token] : cases) {
        SCOPED_TRACE(name);
        // Every case is refused with 401, including the empty token.
        EXPECT_EQ(server->get("/auth/sessions", token).status, 401);
    }
}

VELNOR_ON_EVERY_ENGINE(TokenRoutesTest);

} // namespace
