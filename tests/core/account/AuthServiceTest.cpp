/*
 * Tests AuthService against a local stub HTTP server with the clock fixed at kNowMs, so the test
 * decides which tokens have expired. Each test seeds the in-memory credential store, sets the
 * stub's answers, runs a coroutine to completion with run, and then checks the requests the stub
 * recorded and what the store holds. Failures are compared through textForm, so the expected
 * strings pin the exact user-facing messages. The last test checks Session::fromJson defaults and
 * type rules without a server.
 */
#include "account/AuthService.h"

#include "account/Session.h"
#include "account/TypeFailure.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"
#include "support/StubHttpServer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using velnor::AccountFailure;
using velnor::AuthService;
using velnor::CredentialStore;
using velnor::test::run;
using velnor::test::StubRequest;
using velnor::test::StubResponse;

namespace {

// This fixed clock in milliseconds is given to every AuthService here, and the tokens below are
// built from it in seconds.
constexpr qint64 kNowMs = 1'750'000'000'000;

// An unsigned token: the client only reads its payload.
QString makeToken(qint64 expSeconds, const char* email = "ada@example.org") {
    // The exp claim is in seconds, which is why the callers divide kNowMs by 1000.
    const Json payload{{"sub", "u1"}, {"email", email}, {"exp", expSeconds}};
    auto part = [](const std::string& text) {
        // Each segment is base64url without padding; the header is constant and the signature is a
        // literal, so only the payload segment differs between tokens.
        return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(R"({"alg":"HS256"})") + '.' + part(payload.dump()) + ".sig");
}

// Valid until 600 s past the fixed clock, expired 1 s before it, and a renewed token valid 900 s
// on, carrying a different email so it can be told apart.
const QString kValidToken = makeToken(kNowMs / 1000 + 600);
const QString kExpiredToken = makeToken(kNowMs / 1000 - 1);
const QString kRenewedToken = makeToken(kNowMs / 1000 + 900, "renewed@example.org");

class AuthServiceTest : public testing::Test {
protected:
    // By default every request is answered with 200 and an empty object; the clock lambda makes
    // every expiry check use kNowMs.
    AuthServiceTest()
        : server([](const StubRequest&) { return StubResponse::json(200, "{}"); }),
          deviceInfo(QStringLiteral("1.0.0"),
                     velnor::DeviceFactSources{QStringLiteral("/nonexistent/machine-id"), {}, {}}),
          auth(
              server.url(), store, deviceInfo, [] { return kNowMs; }, 2s) {}

    // nullopt means no token, as the no-refresh-token case below uses.
    void stash(std::optional<QString> access, std::optional<QString> refresh) {
        run(store.write(CredentialStore::kAccessToken, access));
        run(store.write(CredentialStore::kRefreshToken, refresh));
    }

    // Routes one answer per "METHOD path"; anything else is a 404.
    void answer(std::map<QByteArray, StubResponse> routes) {
        // Keys are the method and path joined by one space, for example "POST /auth/refresh"; the
        // map is moved into the handler so it outlives this call.
        server.setHandler([routes = std::move(routes)](const StubRequest& request) {
            auto it = routes.find(request.method + ' ' + request.path);
            return it == routes.end() ? StubResponse::json(404, R"({"error":"no route"})")
                                      : it->second;
        });
    }

    template <typename T> QString failureText(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const velnor::Failure& failure) {
            return failure.textForm();
        }
        return QStringLiteral("<no failure>");
    }

    velnor::test::StubHttpServer server;
    velnor::MemoryCredentialStore store;
    velnor::DeviceInfoService deviceInfo;
    AuthService auth;
};

TEST_F(AuthServiceTest, RequestsCarryTheStoredTokenOnlyWhileItIsValid) {
    run(auth.signup(QStringLiteral("ada@example.org"), QStringLiteral("pw")));
    // With nothing stored, signup is sent without an authorization header.
    EXPECT_TRUE(server.requests().back().header("authorization").isEmpty());

    stash(kValidToken, QStringLiteral("refresh-1"));
    run(auth.revokeSession(QStringLiteral("s1")));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer " + kValidToken.toLatin1());
    // Only two requests in all, so a valid token is sent as it is, with no refresh call before it.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AuthServiceTest, ExpiredTokenIsRenewedOnceBeforeTheRequest) {
    stash(kExpiredToken, QStringLiteral("refresh-1"));
    const QByteArray renewed = R"({"token":")" + kRenewedToken.toLatin1() + R"("})";
    answer({{"POST /auth/refresh", StubResponse{200, renewed}},
            {"GET /auth/sessions", StubResponse::json(200, "[]")}});

    run(auth.getSessions());

    // Exactly one refresh comes before the real call; the refresh carries no bearer header and
    // sends the refresh token in its body, and the renewed token is then both used and stored.
    ASSERT_EQ(server.paths(), (QList<QByteArray>{"POST /auth/refresh", "GET /auth/sessions"}));
    EXPECT_EQ(server.requests()[0].body, R"({"refresh_token":"refresh-1"})");
    EXPECT_TRUE(server.requests()[0].header("authorization").isEmpty());
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer " + kRenewedToken.toLatin1());
    EXPECT_EQ(run(auth.getAccessToken()), kRenewedToken);
}

TEST_F(AuthServiceTest, FailedRenewalSignsOutAndSendsNothing) {
    struct Case {
        const char* name;
        std::optional<QString> refreshToken;
        StubResponse refreshAnswer;
        QList<QByteArray> expectedPaths;
    };
    // Every case starts from an expired access token with no way to renew it: with no refresh
    // token there is no request at all, while a body without a token, a 401 and a non-JSON body
    // each cost exactly one refresh call.
    const Case cases[] = {
        {"no refresh token", std::nullopt, {}, {}},
        {"refresh without token",
         QStringLiteral("r"),
         StubResponse::json(200, "{}"),
         {"POST /auth/refresh"}},
        {"refresh refused",
         QStringLiteral("r"),
         StubResponse::json(401, R"({"error":"no"})"),
         {"POST /auth/refresh"}},
        {"refresh not JSON",
         QStringLiteral("r"),
         StubResponse{200, "<html>", false},
         {"POST /auth/refresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case makes paths() list only this case's requests; the store is
        // shared, and each case must leave it empty.
        velnor::test::StubHttpServer fresh([&](const StubRequest&) { return c.refreshAnswer; });
        AuthService client(
            fresh.url(), store, deviceInfo, [] { return kNowMs; }, 2s);
        stash(kExpiredToken, c.refreshToken);
        run(store.write(CredentialStore::kUserId, QStringLiteral("u1")));

        // deleteAccount itself is never sent: the failed renewal gives the generic message and
        // clears every entry, including the user id written just before.
        EXPECT_EQ(failureText(client.deleteAccount()), "An unexpected error occurred");
        EXPECT_EQ(fresh.paths(), c.expectedPaths);
        EXPECT_TRUE(store.entries().empty());
    }
}

TEST_F(AuthServiceTest, FailedExchangesBecomeOneMessage) {
    struct Case {
        const char* name;
        StubResponse response;
        QString expected;
    };
    // A string or number under error becomes the text; another object gives the generic message; a
    // non-object or non-JSON body gives the status; silence gives a timeout; and a 2 MiB (2 * 1024
    // * 1024 bytes) body is refused even with status 200.
    const Case cases[] = {
        {"error field", StubResponse::json(401, R"({"error":"Invalid email or password"})"),
         QStringLiteral("Invalid email or password")},
        {"numeric error", StubResponse::json(400, R"({"error":42})"), QStringLiteral("42")},
        {"object without error", StubResponse::json(500, R"({"message":"boom"})"),
         QStringLiteral("An unexpected error occurred")},
        {"body not an object", StubResponse::json(500, R"(["error"])"),
         QStringLiteral("The request failed with status 500")},
        {"body not JSON", StubResponse{502, "Bad Gateway", false},
         QStringLiteral("The request failed with status 502")},
        {"no answer", StubResponse::silence(), QStringLiteral("The request timed out")},
        {"huge body", StubResponse{200, QByteArray(2 * 1024 * 1024, ' '), false},
         QStringLiteral("The response was too large")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&](const StubRequest&) { return c.response; });
        EXPECT_EQ(failureText(auth.login(QStringLiteral("a@b.c"), QStringLiteral("pw"))),
                  c.expected);
        // No failed login leaves anything in the store.
        EXPECT_TRUE(store.entries().empty());
    }
}

TEST_F(AuthServiceTest, UnreachableServiceIsDescribedByTheClient) {
    // Listening on port 0 makes the system pick a free port, and the probe closes when the block
    // ends, leaving a port that is no longer listening.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    AuthService offline(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), store, deviceInfo,
        [] { return kNowMs; }, 2s);
    const QString text = failureText(offline.forgotPassword(QStringLiteral("a@b.c")));
    // This text comes from the network layer, so the test checks only that there is one and that
    // it is not the generic message.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(text, "An unexpected error occurred");

    // With a refresh token but no access token, validation reaches the network and wraps the
    // connection error after the "Session validation failed" prefix.
    stash(std::nullopt, QStringLiteral("r"));
    EXPECT_TRUE(failureText(offline.validateAndRefreshSession())
                    .startsWith(QStringLiteral("Exception: Session validation failed: ")));
}

TEST_F(AuthServiceTest, LoginStoresTheThreeEntriesOnlyFromACompleteAnswer) {
    server.setHandler(
        [](const StubRequest&) { return StubResponse::json(200, R"({"token":"t"})"); });
    // A 200 that lacks refresh_token and user is a TypeFailure and stores nothing; the password is
    // sent as typed, spaces included.
    EXPECT_THROW(run(auth.login(QStringLiteral("ada@example.org"), QStringLiteral(" pw "))),
                 velnor::TypeFailure);
    EXPECT_TRUE(store.entries().empty());

    server.setHandler([](const StubRequest&) {
        return StubResponse::json(200, R"({"token":"t","refresh_token":"r","user":{"id":"u7"}})");
    });
    run(auth.login(QStringLiteral("ada@example.org"), QStringLiteral(" pw ")));
    EXPECT_EQ(store.entries(),
              (std::map<QString, QString>{
                  {"access_token", "t"}, {"refresh_token", "r"}, {"user_id", "u7"}}));
    EXPECT_TRUE(run(auth.isLoggedIn()));

    const Json sent = Json::parse(server.requests().back().body.toStdString());
    EXPECT_EQ(server.requests().back().header("content-type"), "application/json");
    // ordered_json keeps the body's key order, so this checks that email, password and device_info
    // are sent in that order.
    std::vector<std::string> keys;
    for (const auto& item : sent.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "password", "device_info"}));
    EXPECT_EQ(sent["password"], " pw ");
    // With the fixture's machine-id path absent, the device id is sent as "unknown".
    EXPECT_EQ(sent["device_info"]["device_id"], "unknown");
    EXPECT_EQ(sent["device_info"]["device_type"], "linux");
}

TEST_F(AuthServiceTest, VerifyEmailSignsInOnlyWithBothTokens) {
    // An empty object from verify is accepted but signs nobody in; an answer with both tokens and
    // a user id stores all three, and the code is sent in the body.
    server.setHandler([](const StubRequest&) { return StubResponse::json(200, "{}"); });
    run(auth.verifyEmail(QStringLiteral("ada@example.org"), QStringLiteral("123456")));
    EXPECT_TRUE(store.entries().empty());

    server.setHandler([](const StubRequest&) {
        return StubResponse::json(200, R"({"token":"t","refresh_token":"r","user":{"id":"u"}})");
    });
    run(auth.verifyEmail(QStringLiteral("ada@example.org"), QStringLiteral("123456")));
    EXPECT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(Json::parse(server.requests().back().body.toStdString())["code"], "123456");
}

TEST_F(AuthServiceTest, ValidationTellsRefusalFromOtherFailures) {
    // With no refresh token, validation fails before any request is made.
    EXPECT_EQ(failureText(auth.validateAndRefreshSession()), "Exception: No refresh token found");
    EXPECT_TRUE(server.requests().empty());

    stash(kValidToken, QStringLiteral("r"));
    server.setHandler([](const StubRequest&) { return StubResponse::json(401, "{}"); });
    // Only a 401 reads as revocation; other statuses and timeouts are wrapped as validation
    // failures, and the stored token stays.
    EXPECT_EQ(failureText(auth.validateAndRefreshSession()),
              "Exception: Session revoked or invalid");
    server.setHandler([](const StubRequest&) { return StubResponse::json(500, "{}"); });
    EXPECT_EQ(failureText(auth.validateAndRefreshSession()),
              "Exception: Session validation failed: The request failed with status 500");
    server.setHandler([](const StubRequest&) { return StubResponse::silence(); });
    EXPECT_EQ(failureText(auth.validateAndRefreshSession()),
              "Exception: Session validation failed: The request timed out");
    EXPECT_EQ(run(auth.getAccessToken()), kValidToken); // transient failures keep the session

    // A 200 without a token leaves no access token stored, yet isLoggedIn still returns true.
    server.setHandler([](const StubRequest&) { return StubResponse::json(200, "{}"); });
    run(auth.validateAndRefreshSession());
    EXPECT_EQ(run(auth.getAccessToken()), std::nullopt);
    EXPECT_TRUE(run(auth.isLoggedIn()));
}

TEST_F(AuthServiceTest, UserEmailComesFromAnUnexpiredTokenWithoutRenewal) {
    // An empty store, an expired token and a string that is not a JWT all give no email without
    // any request; only the token valid at the fixed clock yields its email.
    EXPECT_EQ(run(auth.getUserEmail()), std::nullopt);
    stash(kExpiredToken, QStringLiteral("r"));
    EXPECT_EQ(run(auth.getUserEmail()), std::nullopt);
    stash(kValidToken, QStringLiteral("r"));
    EXPECT_EQ(run(auth.getUserEmail()), QStringLiteral("ada@example.org"));
    stash(QStringLiteral("not-a-jwt"), QStringLiteral("r"));
    EXPECT_EQ(run(auth.getUserEmail()), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AuthServiceTest, SignOutFollowsOnlyASuccessfulServerAnswer) {
    stash(kValidToken, QStringLiteral("r"));
    server.setHandler(
        [](const StubRequest&) { return StubResponse::json(500, R"({"error":"down"})"); });
    // A 500 from revoke-all or delete keeps the session, and the error field becomes the message.
    EXPECT_EQ(failureText(auth.revokeAllSessions()), "down");
    EXPECT_EQ(failureText(auth.deleteAccount()), "down");
    EXPECT_TRUE(run(auth.isLoggedIn()));

    server.setHandler([](const StubRequest&) { return StubResponse::json(200, "{}"); });
    // The slash in the id is percent-encoded so the id stays one path segment; revoking one
    // session keeps the local sign-in, while revoking all clears the store.
    run(auth.revokeSession(QStringLiteral("../delete-account")));
    EXPECT_EQ(server.requests().back().path, "/auth/sessions/..%2Fdelete-account");
    EXPECT_TRUE(run(auth.isLoggedIn()));
    run(auth.revokeAllSessions());
    EXPECT_EQ(server.requests().back().method + ' ' + server.requests().back().path,
              "DELETE /auth/sessions");
    EXPECT_TRUE(store.entries().empty());
}

TEST_F(AuthServiceTest, SessionsMustBeAListOfObjects) {
    stash(kValidToken, QStringLiteral("r"));
    // Sessions must be a top-level array of objects only, so both a wrapping object and an array
    // holding a number throw TypeFailure.
    for (const char* body : {R"({"sessions":[]})", R"([{"session_id":"s"},3])"}) {
        SCOPED_TRACE(body);
        server.setHandler([&](const StubRequest&) { return StubResponse::json(200, body); });
        EXPECT_THROW(run(auth.getSessions()), velnor::TypeFailure);
    }
}

TEST(SessionFromJson, FillsDefaultsAndRejectsWrongTypes) {
    // Only session_id is required, and missing fields take these defaults.
    const auto minimal = velnor::Session::fromJson(Json::parse(R"({"session_id":"s1"})"));
    EXPECT_EQ(minimal.sessionId, "s1");
    EXPECT_EQ(minimal.deviceName, "Unknown Device");
    EXPECT_EQ(minimal.deviceType, "unknown");
    EXPECT_EQ(minimal.city, "Unknown");
    EXPECT_EQ(minimal.country, "Unknown");
    EXPECT_FALSE(minimal.isCurrent);

    // Only the JSON boolean true counts for is_current; a string, a number or null all read as
    // false.
    for (const char* current : {R"("true")", "1", "null"})
        EXPECT_FALSE(
            velnor::Session::fromJson(
                Json::parse(std::string(R"({"session_id":"s","is_current":)") + current + "}"))
                .isCurrent)
            << current;
    // A null device_name is accepted next to a true is_current.
    EXPECT_TRUE(velnor::Session::fromJson(Json::parse(R"({"session_id":"s","is_current":true,
        "device_name":null,"city":"Oslo"})"))
                    .isCurrent);

    // A missing or non-string session_id, or a city that is not a string, throws TypeFailure.
    for (const char* bad : {R"({})", R"({"session_id":7})", R"({"session_id":"s","city":5})"})
        EXPECT_THROW(velnor::Session::fromJson(Json::parse(bad)), velnor::TypeFailure) << bad;
}

} // namespace
