// Bad input and rate limits: refused with the right status and an error text,
// never a crash.
#include "ServerHarness.h"

using namespace velnor::accountd;
using namespace velnor::accountd::testing;

namespace {

// Runs on every engine through VELNOR_ON_EVERY_ENGINE below.
class RequestLimitsTest : public ServerTest {};

TEST_P(RequestLimitsTest, MalformedBodiesAre400AndOversizedOnes413) {
    // A signed-in user is needed so the upload cases pass authentication and are judged on their
    // bodies.
    const SignedIn user = server->signUp(uniqueEmail("input"));
    struct Case {
        const char* path;
        std::string body;
        int status;
    };
    // Covers broken JSON, a non-object, an empty body, wrong field types, missing fields, bad
    // addresses, device_info that is not an object, a short password, a reset without a new
    // password and a null refresh token; the 100 KiB address is refused as too large (413) rather
    // than as invalid.
    const std::vector<Case> cases = {
        {"/auth/login", "{\"email\": ", 400},
        {"/auth/login", "[1, 2]", 400},
        {"/auth/login", "", 400},
        {"/auth/login", R"({"email": 42, "password": "Secret123!"})", 400},
        {"/auth/login", R"({"email": "a@b.co"})", 400},
        {"/auth/login", R"({"email": "no-at-sign", "password": "Secret123!"})", 400},
        {"/auth/login", R"({"email": "a@b.co", "password": "Secret123!", "device_info": "x"})",
         400},
        {"/auth/signup", R"({"email": "a@b.co", "password": "short"})", 400},
        {"/auth/signup", R"({"email": "a b@c.co", "password": "Secret123!"})", 400},
        {"/auth/verify", R"({"email": "a@b.co", "code": 123456})", 400},
        {"/auth/reset-password", R"({"email": "a@b.co", "code": "123456"})", 400},
        {"/auth/refresh", R"({"refresh_token": null})", 400},
        {"/auth/forgot-password", "{\"email\": \"" + std::string(100 * 1024, 'a') + "@b.co\"}",
         413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body.substr(0, 80));
        // postRaw sends the bytes unchanged, so malformed JSON reaches the server; toReply also
        // checks that each refusal carries an error text.
        EXPECT_EQ(server->postRaw(c.path, c.body).status, c.status);
    }

    // Upload refusals: no encryptedData, a numeric salt, a string version, a fractional version
    // and empty data.
    const std::vector<std::pair<Json, int>> uploads = {
        {{{"salt", "s"}, {"version", 1}}, 400},
        {{{"encryptedData", "d"}, {"salt", 7}, {"version", 1}}, 400},
        {{{"encryptedData", "d"}, {"salt", "s"}, {"version", "1"}}, 400},
        {{{"encryptedData", "d"}, {"salt", "s"}, {"version", 1.5}}, 400},
        {{{"encryptedData", ""}, {"salt", "s"}, {"version", 1}}, 400},
    };
    for (const auto& [body, status] : uploads) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(server->post("/sync/upload", body, user.token).status, status);
    }
    // Since every upload above was refused, there must be nothing to download.
    EXPECT_EQ(server->get("/sync/download", user.token).status, 404) << "nothing was stored";
    EXPECT_EQ(server->get("/no/such/route").status, 404);
}

TEST_P(RequestLimitsTest, SignInRoutesAreLimitedPerClientAddress) {
    // Loose limits keep other budgets out of the way; only the sign-in budget is tightened to 3
    // with 1 refill per minute.
    Limits strict = looseLimits();
    strict.authBurst = 3;
    strict.authPerMinute = 1;
    restart(strict);
    const Json login = {{"email", uniqueEmail("flood")}, {"password", "Wrong123!"}};

    // Failed logins still use up the budget, so three 401 replies empty the bucket.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->post("/auth/login", login).status, 401);
    // The budget is shared by the whole sign-in family of routes.
    const Reply limited = server->post("/auth/forgot-password", {{"email", uniqueEmail("x")}});
    EXPECT_EQ(limited.status, 429);
    // One token per minute means a full 60 s wait.
    EXPECT_EQ(limited.retryAfter, "60");
    // Requests that need no password work are not limited.
    EXPECT_EQ(server->get("/healthz").status, 200);

    // Sixty seconds refill exactly one token: one more login goes through to the password check,
    // the next is refused.
    server->clock.advanceSeconds(60);
    EXPECT_EQ(server->post("/auth/login", login).status, 401);
    EXPECT_EQ(server->post("/auth/login", login).status, 429);
}

TEST_P(RequestLimitsTest, ForwardedForCountsOnlyBehindATrustedProxy) {
    Limits strict = looseLimits();
    strict.authBurst = 1;
    const Json login = {{"email", uniqueEmail("proxy")}, {"password", "Wrong123!"}};
    // The first entry is the same in every request and only the last entry varies, so separate
    // buckets show that the last entry is what counts.
    const auto from = [](const char* address) {
        return httplib::Headers{{"X-Forwarded-For", std::string("203.0.113.9, ") + address}};
    };

    restart(strict);
    // Without trust, both requests count against the real loopback address, so the burst of 1 is
    // spent by the first.
    EXPECT_EQ(server->post("/auth/login", login, "", from("198.51.100.1")).status, 401);
    EXPECT_EQ(server->post("/auth/login", login, "", from("198.51.100.2")).status, 429)
        << "a client must not pick its own address";

    // With trust, each forwarded address gets its own burst of 1, until an address is reused.
    restart(strict, 900, true);
    EXPECT_EQ(server->post("/auth/login", login, "", from("198.51.100.1")).status, 401);
    EXPECT_EQ(server->post("/auth/login", login, "", from("198.51.100.2")).status, 401);
    EXPECT_EQ(server->post("/auth/login", login, "", from("198.51.100.1")).status, 429);
}

// The per-account cap of 3 failed logins an hour is separate from the per-address sign-in limit,
// which looseLimits keeps out of reach.
TEST_P(RequestLimitsTest, FailedLoginsPerAccountAreCappedPerHour) {
    Limits limits = looseLimits();
    limits.failedLoginsPerHour = 3;
    restart(limits);
    const std::string email = uniqueEmail("target");
    server->signUp(email);
    const Json wrong = {{"email", email}, {"password", "Wrong123!"}};
    const Json right = {{"email", email}, {"password", "Secret123!"}};

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->post("/auth/login", wrong).status, 401);
    const Reply capped = server->post("/auth/login", right);
    EXPECT_EQ(capped.status, 429) << "even the right password waits once the cap is reached";
    EXPECT_FALSE(capped.retryAfter.empty());

    // An hour after the failures the cap no longer applies and the right password succeeds.
    server->clock.advanceSeconds(3600);
    EXPECT_EQ(server->post("/auth/login", right).status, 200);
}

// Instantiates every test above once per engine name from engines().
VELNOR_ON_EVERY_ENGINE(RequestLimitsTest);

} // namespace
