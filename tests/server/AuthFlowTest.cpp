// Sign-up, e-mail verification, login and password reset through the real
// server, on every storage engine.
#include "ServerHarness.h"
#include "crypto/Digest.h"

#include <regex>

using namespace velnor::accountd;
using namespace velnor::accountd::testing;

namespace {

// Each TEST_P below runs once per storage engine through the instantiation at the end of the file.
class AuthFlowTest : public ServerTest {};

// Takes the part of a dot-separated token between the first and second dot, decodes it as
// base64url and parses the result as JSON.
Json claimsOf(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    std::string payload;
    EXPECT_TRUE(base64UrlDecode(token.substr(first + 1, second - first - 1), payload));
    return Json::parse(payload);
}

// The request body shared by sign-up and login, describing a device called Laptop.
Json credentials(const std::string& email, const std::string& password) {
    return {{"email", email}, {"password", password}, {"device_info", deviceInfo("Laptop")}};
}

TEST_P(AuthFlowTest, SignUpVerifyAndLogInWithCaseInsensitiveEmail) {
    const std::string email = uniqueEmail("alice");
    // Only the first letter is upper-cased, so the server must fold case: mail arrives under the
    // lower-case address, and verify and login both accept the mixed form.
    std::string mixedCase = email;
    mixedCase[0] = 'A';

    const Reply signup = server->post("/auth/signup", credentials(mixedCase, "Secret123!"));
    ASSERT_EQ(signup.status, 200);
    const auto mails = server->mailer.to(email);
    ASSERT_EQ(mails.size(), 1u) << "mail goes to the address as compared (lower case)";
    EXPECT_EQ(mails[0].purpose, "verify");
    ASSERT_TRUE(mails[0].code);
    EXPECT_TRUE(std::regex_match(*mails[0].code, std::regex("[0-9]{6}")));

    // Not usable before the code is entered.
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Secret123!")).status, 403);
    // A wrong code is answered with 400.
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", "not-it"}}).status, 400);

    const Reply verified = server->post(
        "/auth/verify",
        {{"email", mixedCase}, {"code", *mails[0].code}, {"device_info", deviceInfo("Laptop")}});
    ASSERT_EQ(verified.status, 200) << verified.body.dump();
    // The access token must carry the issuer, a subject equal to the user id, the lower-cased
    // email and a session id string, and exp must come exactly 900 seconds after iat.
    const Json claims = claimsOf(verified.body["token"]);
    EXPECT_EQ(claims["iss"], "velnor-accountd");
    EXPECT_EQ(claims["sub"], verified.body["user"]["id"]);
    EXPECT_EQ(claims["email"], email);
    EXPECT_TRUE(claims["sid"].is_string());
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 900);
    EXPECT_GE(verified.body["refresh_token"].get<std::string>().size(), 43u);

    // The code was single use.
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", *mails[0].code}}).status,
              400);

    const Reply login = server->post("/auth/login", credentials(mixedCase, "Secret123!"));
    ASSERT_EQ(login.status, 200) << login.body.dump();
    EXPECT_EQ(login.body["user"]["id"], verified.body["user"]["id"]);
    // Each login issues a fresh refresh token, different from the one given at verification.
    EXPECT_NE(login.body["refresh_token"], verified.body["refresh_token"]);
}

TEST_P(AuthFlowTest, LoginRefusalIsTheSameForUnknownEmailAndWrongPassword) {
    const std::string email = uniqueEmail("bob");
    server->signUp(email);

    const Reply wrongPassword = server->post("/auth/login", credentials(email, "Wrong123!"));
    const Reply unknownEmail =
        server->post("/auth/login", credentials(uniqueEmail("nobody"), "Wrong123!"));
    EXPECT_EQ(wrongPassword.status, 401);
    EXPECT_EQ(unknownEmail.status, wrongPassword.status);
    // Status and body must both be identical, so the reply does not show whether the address has
    // an account.
    EXPECT_EQ(unknownEmail.body, wrongPassword.body);
}

TEST_P(AuthFlowTest, SignUpForAVerifiedAddressAnswersAlikeAndOnlyNotifiesTheOwner) {
    const std::string email = uniqueEmail("carol");
    server->signUp(email, "Original1!");

    // A second sign-up for a verified address must answer exactly like a sign-up for a brand-new
    // address.
    const Reply again = server->post("/auth/signup", credentials(email, "Attacker1!"));
    const Reply fresh =
        server->post("/auth/signup", credentials(uniqueEmail("dave"), "Secret123!"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, fresh.body);

    const auto mails = server->mailer.to(email);
    ASSERT_EQ(mails.size(), 2u);
    // The second mail to the owner is a notice with no code, and the login checks below show that
    // the first password still holds.
    EXPECT_EQ(mails[1].purpose, "notice");
    EXPECT_FALSE(mails[1].code);
    // The second sign-up changed nothing.
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Attacker1!")).status, 401);
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Original1!")).status, 200);
}

TEST_P(AuthFlowTest, SignUpAgainBeforeVerifyingReplacesCodeAndPassword) {
    const std::string email = uniqueEmail("erin");
    ASSERT_EQ(server->post("/auth/signup", credentials(email, "First1234!")).status, 200);
    const std::string firstCode = server->mailer.lastCode(email, "verify");
    ASSERT_EQ(server->post("/auth/signup", credentials(email, "Second123!")).status, 200);
    const std::string secondCode = server->mailer.lastCode(email, "verify");

    // The two codes can be equal by chance; only when they differ can the first one be checked as
    // dead.
    if (firstCode != secondCode) {
        EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", firstCode}}).status,
                  400);
    }
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", secondCode}}).status, 200);
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Second123!")).status, 200);
}

TEST_P(AuthFlowTest, CodeDiesAfterFiveWrongAttemptsOrTenMinutes) {
    const std::string email = uniqueEmail("frank");
    ASSERT_EQ(server->post("/auth/signup", credentials(email, "Secret123!")).status, 200);
    const std::string code = server->mailer.lastCode(email, "verify");
    // A wrong code that always differs from the real one: 111111 if the real code is 000000,
    // otherwise 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", wrong}}).status, 400);
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", code}}).status, 400)
        << "the right code must not work after five wrong ones";

    // A new code works; once ten minutes have passed it no longer does.
    ASSERT_EQ(server->post("/auth/signup", credentials(email, "Secret123!")).status, 200);
    const std::string second = server->mailer.lastCode(email, "verify");
    // Moves the server's clock rather than the wall clock. At 600 seconds the code is refused,
    // while at 599 it is accepted, so the lifetime ends at exactly ten minutes.
    server->clock.advanceSeconds(10 * 60);
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", second}}).status, 400);

    ASSERT_EQ(server->post("/auth/signup", credentials(email, "Secret123!")).status, 200);
    const std::string third = server->mailer.lastCode(email, "verify");
    server->clock.advanceSeconds(9 * 60 + 59);
    EXPECT_EQ(server->post("/auth/verify", {{"email", email}, {"code", third}}).status, 200);
}

TEST_P(AuthFlowTest, PasswordResetSetsTheNewPasswordAndEndsEverySession) {
    const std::string email = uniqueEmail("grace");
    const SignedIn before = server->signUp(email, "Before123!");

    ASSERT_EQ(server->post("/auth/forgot-password", {{"email", email}}).status, 200);
    const std::string code = server->mailer.lastCode(email, "reset");
    const Json reset = {{"email", email}, {"code", code}, {"new_password", "After1234!"}};
    Json wrongCode = reset;
    wrongCode["code"] = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(server->post("/auth/reset-password", wrongCode).status, 400);
    // The right code succeeds once, and the same request sent again is refused.
    EXPECT_EQ(server->post("/auth/reset-password", reset).status, 200);
    EXPECT_EQ(server->post("/auth/reset-password", reset).status, 400) << "codes are single use";

    // After the reset, the old access token, the old refresh token and the old password are all
    // refused with 401.
    EXPECT_EQ(server->get("/auth/sessions", before.token).status, 401);
    EXPECT_EQ(server->post("/auth/refresh", {{"refresh_token", before.refreshToken}}).status, 401);
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Before123!")).status, 401);
    EXPECT_EQ(server->post("/auth/login", credentials(email, "After1234!")).status, 200);
}

TEST_P(AuthFlowTest, ForgotPasswordAnswersAlikeWhetherOrNotTheAccountExists) {
    const std::string email = uniqueEmail("heidi");
    server->signUp(email);
    const std::string unknown = uniqueEmail("ivan");

    const Reply known = server->post("/auth/forgot-password", {{"email", email}});
    const Reply missing = server->post("/auth/forgot-password", {{"email", unknown}});
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(missing.status, known.status);
    EXPECT_EQ(missing.body, known.body);
    // No mail goes to an unknown address, even though its reply matched that for a known one.
    EXPECT_TRUE(server->mailer.to(unknown).empty());
    // A reset for an unknown address and a reset with a bad code for a known address must give the
    // same body.
    EXPECT_EQ(server
                  ->post("/auth/reset-password",
                         {{"email", unknown}, {"code", "123456"}, {"new_password", "After1234!"}})
                  .body,
              server
                  ->post("/auth/reset-password",
                         {{"email", email}, {"code", "abcdef"}, {"new_password", "After1234!"}})
                  .body);
}

TEST_P(AuthFlowTest, AtMostFiveCodesPerAddressAndHourForKnownAndUnknownAddresses) {
    const std::string known = uniqueEmail("judy");
    // The verification mail counts against the same limit. Four forgot-password requests therefore
    // bring the known address to five codes, while the unknown address takes five requests that
    // send no mail.
    server->signUp(known); // the sign-up mailed the first code
    const std::string unknown = uniqueEmail("mallory");

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(server->post("/auth/forgot-password", {{"email", known}}).status, 200);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server->post("/auth/forgot-password", {{"email", unknown}}).status, 200);

    const Reply knownRefused = server->post("/auth/forgot-password", {{"email", known}});
    const Reply unknownRefused = server->post("/auth/forgot-password", {{"email", unknown}});
    EXPECT_EQ(knownRefused.status, 429);
    EXPECT_EQ(unknownRefused.status, 429);
    // A 429 must carry a Retry-After value so the client knows when to try again.
    EXPECT_FALSE(knownRefused.retryAfter.empty());
    // Sign-up is held by the same per-address limit.
    EXPECT_EQ(server->post("/auth/signup", credentials(known, "Secret123!")).status, 429);
    // Five mails in total, the verification code and four reset codes; the refused requests add
    // none.
    EXPECT_EQ(server->mailer.to(known).size(), 5u);

    // Once 3600 seconds have passed, the hour's limit no longer applies and the next request is
    // accepted.
    server->clock.advanceSeconds(3600);
    EXPECT_EQ(server->post("/auth/forgot-password", {{"email", known}}).status, 200);
}

TEST_P(AuthFlowTest, AddressesWithSqlAndPatternCharactersAreKeptApart) {
    // Quotes and comment markers must reach the database as data; % and _ must
    // not act as patterns that let one address match another.
    const std::vector<std::string> addresses = {
        "o'brien" + uniqueEmail(""),     "x\";drop-table--" + uniqueEmail(""),
        "a%b" + uniqueEmail("-"),        "a_b" + uniqueEmail("-"),
        "back\\slash" + uniqueEmail(""), "semi;colon" + uniqueEmail(""),
    };
    for (const auto& email : addresses) {
        SCOPED_TRACE(email);
        const SignedIn signedIn = server->signUp(email);
        // Listing sessions with the new token and logging in again check that each unusual address
        // leads back to its own account.
        EXPECT_EQ(server->get("/auth/sessions", signedIn.token).status, 200);
        EXPECT_EQ(server->post("/auth/login", credentials(email, "Secret123!")).status, 200);
    }
    // addresses[3] is the a_b address, and index 1 of it is the underscore; the changed address
    // was never signed up and must be refused.
    std::string lookalike = addresses[3];
    lookalike[1] = 'x'; // "axb..." would match "a_b..." as a LIKE pattern
    EXPECT_EQ(server->post("/auth/login", credentials(lookalike, "Secret123!")).status, 401);
}

TEST_P(AuthFlowTest, ReopeningTheDatabaseKeepsAccountsAndSchema) {
    const std::string email = uniqueEmail("olivia");
    server->signUp(email);
    const int version = server->store().schemaVersion();
    // restart reopens the server with looseLimits; the schema version must be the same after
    // reopening and the account must still log in.
    restart(looseLimits());
    EXPECT_EQ(server->store().schemaVersion(), version);
    EXPECT_EQ(server->post("/auth/login", credentials(email, "Secret123!")).status, 200);
}

// Instantiates every TEST_P above once for each storage engine.
VELNOR_ON_EVERY_ENGINE(AuthFlowTest);

} // namespace
