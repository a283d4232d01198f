// The account client against the real velnor-accountd on loopback.
#include "account/AuthService.h"
#include "account/Session.h"
#include "support/AccountdProcess.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"

#include <QThread>
#include <gtest/gtest.h>

using velnor::AuthService;
using velnor::CredentialStore;
using velnor::test::run;

namespace {

const QString kEmail = QStringLiteral("ada@example.org");
const QString kPassword = QStringLiteral("Correct-Horse-9");

// One signed-in device: its own credential store and client.
struct Device {
    // auth is built from store and deviceInfo, so both must stay declared before it, because
    // members are initialised in declaration order.
    Device(const QUrl& url, const QString& machineIdPath)
        : deviceInfo(QStringLiteral("1.0.0"), {machineIdPath, {}, {}}),
          auth(url, store, deviceInfo) {}

    velnor::MemoryCredentialStore store;
    velnor::DeviceInfoService deviceInfo;
    AuthService auth;
};

class AccountLiveTest : public testing::Test {
protected:
    void startServer(int accessTokenTtlSeconds) {
        QString whyNot;
        // On failure, start writes the reason into whyNot, and a null server marks the test as
        // skipped with that reason.
        server = velnor::test::AccountdProcess::start(accessTokenTtlSeconds, &whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        first = std::make_unique<Device>(server->url(), QStringLiteral("/nonexistent"));
        second = std::make_unique<Device>(server->url(), QStringLiteral("/nonexistent"));
    }

    // Sign-up, the mailed code, verification: the first device ends signed in.
    void createAccount() {
        // Signing up alone leaves the device signed out; only verifying the six-character code
        // that the server recorded for the address signs the first device in.
        run(first->auth.signup(kEmail, kPassword));
        EXPECT_FALSE(run(first->auth.isLoggedIn()));
        const QString code = server->latestCode(kEmail);
        ASSERT_EQ(code.size(), 6);
        run(first->auth.verifyEmail(kEmail, code));
        ASSERT_TRUE(run(first->auth.isLoggedIn()));
    }

    // Runs the task to the end and returns the text of the velnor::Failure it throws, or "<no
    // failure>" when it succeeds, so callers compare messages instead of catching.
    QString failureText(QCoro::Task<> task) {
        try {
            run(std::move(task));
        } catch (const velnor::Failure& failure) {
            return failure.textForm();
        }
        return QStringLiteral("<no failure>");
    }

    std::unique_ptr<velnor::test::AccountdProcess> server;
    std::unique_ptr<Device> first, second;
};

TEST_F(AccountLiveTest, SignUpVerifySessionsAndRevocation) {
    // A 900-second access token stays valid for the whole test, so no renewal runs in between.
    startServer(900);
    createAccount();
    EXPECT_EQ(run(first->auth.getUserEmail()), kEmail);
    // After sign-in the store holds three entries: access token, refresh token and user id.
    EXPECT_EQ(first->store.entries().size(), 3u);

    // A wrong password fails and leaves the second device signed out.
    EXPECT_FALSE(failureText(second->auth.login(kEmail, QStringLiteral("wrong"))).isEmpty());
    EXPECT_FALSE(run(second->auth.isLoggedIn()));
    run(second->auth.login(kEmail, kPassword));

    std::vector<velnor::Session> sessions;
    for (const auto& json : run(first->auth.getSessions()))
        sessions.push_back(velnor::Session::fromJson(json));
    // There is one session per signed-in device, and exactly one of them is marked current for the
    // caller.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_NE(sessions[0].isCurrent, sessions[1].isCurrent);
    const velnor::Session& other = sessions[0].isCurrent ? sessions[1] : sessions[0];
    EXPECT_EQ(other.deviceType, "linux");

    // Once the first device revokes the other session, the second device's validation is refused
    // with the revocation message, while the first still validates and is left as the only
    // session.
    run(first->auth.revokeSession(other.sessionId));
    EXPECT_EQ(failureText(second->auth.validateAndRefreshSession()),
              "Exception: Session revoked or invalid");
    run(first->auth.validateAndRefreshSession());
    EXPECT_EQ(run(first->auth.getSessions()).size(), 1u);

    // Revoking all sessions also signs the first device out locally.
    run(first->auth.revokeAllSessions());
    EXPECT_FALSE(run(first->auth.isLoggedIn()));
}

TEST_F(AccountLiveTest, PasswordResetAndAccountDeletion) {
    startServer(900);
    createAccount();
    // The code read back after forgotPassword is used with the new password, and signing in with
    // that password then succeeds.
    run(second->auth.forgotPassword(kEmail));
    const QString newPassword = QStringLiteral("Battery-Staple-7");
    run(second->auth.resetPassword(kEmail, server->latestCode(kEmail), newPassword));
    run(second->auth.login(kEmail, newPassword));

    // Deleting the account empties the second device's store, and the server then refuses the new
    // password; comparing against "<no failure>" confirms that login really threw.
    run(second->auth.deleteAccount());
    EXPECT_TRUE(second->store.entries().empty());
    const QString refused = failureText(second->auth.login(kEmail, newPassword));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_NE(refused, "<no failure>");
}

TEST_F(AccountLiveTest, ExpiredAccessTokenIsRenewedTransparently) {
    // Access tokens live one second here, so the 2.1-second sleep lets the token expire by the
    // server's clock as well.
    startServer(1);
    createAccount();
    const auto before = run(first->auth.getAccessToken());
    // Let the one-second token expire for real; the server decides validity.
    QThread::msleep(2100);
    // getUserEmail reads the stored token without renewing it, so an expired token gives no email.
    EXPECT_EQ(run(first->auth.getUserEmail()), std::nullopt);

    // getSessions renews first, so it succeeds and leaves a different access token stored.
    EXPECT_EQ(run(first->auth.getSessions()).size(), 1u);
    const auto after = run(first->auth.getAccessToken());
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(after, before);
}

} // namespace
