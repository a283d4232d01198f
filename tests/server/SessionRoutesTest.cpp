// The device list, revocation of one or all devices, and account deletion.
#include "ServerHarness.h"

using namespace velnor::accountd;
using namespace velnor::accountd::testing;

namespace {

// An empty subclass gives these route tests their own parameterised suite name over the shared
// ServerTest fixture.
class SessionRoutesTest : public ServerTest {};

// Three sign-ins make three sessions on one account: signUp as "Laptop", login as "Desktop", and a
// bare login. The list is fetched with the Laptop token, so only the Laptop row may be flagged
// current.
TEST_P(SessionRoutesTest, ListShowsEveryDeviceAndMarksOnlyTheCaller) {
    const std::string email = uniqueEmail("devices");
    const SignedIn laptop = server->signUp(email, "Secret123!", "Laptop");
    // Only the session this login creates matters here, so its result is dropped.
    server->login(email, "Secret123!", "Desktop");
    // A login without device_info still makes a session, with defaults.
    const Reply bare = server->post("/auth/login", {{"email", email}, {"password", "Secret123!"}});
    ASSERT_EQ(bare.status, 200);

    const Reply list = server->get("/auth/sessions", laptop.token);
    ASSERT_EQ(list.status, 200);
    ASSERT_TRUE(list.body.is_array());
    // One row per sign-in above; a row listed twice or one missing would change this count.
    ASSERT_EQ(list.body.size(), 3u);
    int current = 0, bareOnes = 0;
    for (const auto& s : list.body) {
        // The defaults of a login without device_info are "Unknown Device" and "unknown". Counting
        // instead of stopping at the first match means the Desktop session showing these defaults
        // too would fail the check after the loop.
        if (s["device_name"] == "Unknown Device" && s["device_type"] == "unknown")
            ++bareOnes;
        EXPECT_TRUE(s["session_id"].is_string());
        // Every row reports city and country as "Unknown" here, whatever device info it was given.
        EXPECT_EQ(s["city"], "Unknown");
        EXPECT_EQ(s["country"], "Unknown");
        // The current rows are counted apart from the check below, so that zero rows, or two,
        // flagged current fail the count after the loop.
        current += s["is_current"].get<bool>() ? 1 : 0;
        if (s["is_current"].get<bool>()) {
            EXPECT_EQ(s["device_name"], "Laptop");
            // The caller's row keeps the name passed to signUp, and this assertion requires the
            // type "linux" for a session made through server->signUp.
            EXPECT_EQ(s["device_type"], "linux");
        }
    }
    EXPECT_EQ(current, 1);
    EXPECT_EQ(bareOnes, 1);

    // Another account never sees these devices.
    const SignedIn stranger = server->signUp(uniqueEmail("stranger"));
    // The stranger's list holds only its own sign-up session: one row, not four.
    EXPECT_EQ(server->get("/auth/sessions", stranger.token).body.size(), 1u);
}

TEST_P(SessionRoutesTest, RevokingADeviceLocksItOutAtOnce) {
    const std::string email = uniqueEmail("revoke");
    const SignedIn laptop = server->signUp(email, "Secret123!", "Laptop");
    const SignedIn phone = server->login(email, "Secret123!", "Phone");
    const SignedIn stranger = server->signUp(uniqueEmail("other"));

    const Reply list = server->get("/auth/sessions", laptop.token);
    std::string phoneId;
    // The account has exactly two sessions, so the one non-current row in the laptop's list is the
    // phone's.
    for (const auto& s : list.body)
        if (!s["is_current"].get<bool>())
            phoneId = s["session_id"];
    // The revocations below need a real id, so the test stops here if none was found.
    ASSERT_FALSE(phoneId.empty());

    // Another account's session answers with the same 404 as an id that no longer exists, which is
    // checked further down.
    EXPECT_EQ(server->del("/auth/sessions/" + phoneId, stranger.token).status, 404)
        << "a session of another account cannot be revoked";
    EXPECT_EQ(server->del("/auth/sessions/" + phoneId, laptop.token).status, 200);
    // The phone's access token has not expired, yet it no longer works.
    EXPECT_EQ(server->get("/sync/download", phone.token).status, 401);
    // The revoked session's refresh token fails too, so the phone cannot get a new access token
    // either.
    EXPECT_EQ(
        server->post("/auth/validate-and-refresh", {{"refresh_token", phone.refreshToken}}).status,
        401);
    // A repeated revoke of the same id answers 404, because after the first one the id no longer
    // matches any session.
    EXPECT_EQ(server->del("/auth/sessions/" + phoneId, laptop.token).status, 404);
    EXPECT_EQ(server->get("/auth/sessions", laptop.token).body.size(), 1u);
}

TEST_P(SessionRoutesTest, RevokeAllEndsEverySessionIncludingTheCallers) {
    const std::string email = uniqueEmail("revokeall");
    const SignedIn laptop = server->signUp(email, "Secret123!", "Laptop");
    const SignedIn phone = server->login(email, "Secret123!", "Phone");
    const SignedIn stranger = server->signUp(uniqueEmail("bystander"));

    // DELETE on the collection path also ends the caller's own session, unlike revoking a single
    // id.
    EXPECT_EQ(server->del("/auth/sessions", laptop.token).status, 200);
    for (const SignedIn* who : {&laptop, &phone}) {
        EXPECT_EQ(server->get("/auth/sessions", who->token).status, 401);
        // This uses /auth/refresh, the other renewal route, and the refresh tokens of both
        // sessions are refused.
        EXPECT_EQ(server->post("/auth/refresh", {{"refresh_token", who->refreshToken}}).status,
                  401);
    }
    // The bystander's session still works, so revoke-all reaches only the caller's account.
    EXPECT_EQ(server->get("/auth/sessions", stranger.token).status, 200);
}

TEST_P(SessionRoutesTest, DeletingTheAccountRemovesSessionsAndCloudVault) {
    const std::string email = uniqueEmail("leaver");
    const SignedIn user = server->signUp(email);
    // The upload gives the account a vault, so the 404 for the new account further down shows that
    // the vault went away with the old one.
    ASSERT_EQ(server
                  ->post("/sync/upload",
                         {{"encryptedData", "ZGF0YQ=="}, {"salt", "c2FsdA=="}, {"version", 1}},
                         user.token)
                  .status,
              200);

    EXPECT_EQ(server->del("/auth/delete-account", user.token).status, 200);
    // The old access token is refused outright with 401, not answered with the 404 of an account
    // that has no vault.
    EXPECT_EQ(server->get("/sync/download", user.token).status, 401);
    EXPECT_EQ(server->post("/auth/refresh", {{"refresh_token", user.refreshToken}}).status, 401);
    EXPECT_EQ(server->post("/auth/login", {{"email", email}, {"password", "Secret123!"}}).status,
              401);

    // The address is free again, and the new account starts without a vault.
    const SignedIn again = server->signUp(email);
    // The new account has a new id, so nothing stored under the old id can be reached through it.
    EXPECT_NE(again.userId, user.userId);
    EXPECT_EQ(server->get("/sync/download", again.token).status, 404);
}

// Each route is called with no token at all.
TEST_P(SessionRoutesTest, EveryAuthenticatedRouteRefusesAMissingToken) {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET", "/auth/sessions"},
        {"DELETE", "/auth/sessions"},
        {"DELETE", "/auth/sessions/abc"},
        {"DELETE", "/auth/delete-account"},
        {"GET", "/sync/download"},
        {"POST", "/sync/upload"},
        {"DELETE", "/sync/forgot-master-password"},
    };
    for (const auto& [method, path] : routes) {
        // The trace names the route in any failure message from this pass of the loop.
        SCOPED_TRACE(method + " " + path);
        // POST gets an empty object, which is not a valid vault body. Expecting 401 therefore also
        // means the token is checked before the body.
        const Reply reply = method == "GET"      ? server->get(path)
                            : method == "DELETE" ? server->del(path)
                                                 : server->post(path, Json::object());
        EXPECT_EQ(reply.status, 401);
    }
}

// The TEST_P cases above run only under an instantiation, and this line is the one this file gives
// them.
VELNOR_ON_EVERY_ENGINE(SessionRoutesTest);

} // namespace
