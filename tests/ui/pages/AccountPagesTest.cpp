// The sessions sheet and the profile page against a real velnor-accountd on loopback.
#include "NavigationRecorder.h"
#include "ProfileController.h"
#include "SessionsController.h"
#include "TestServices.h"
#include "support/AccountdProcess.h"
#include "support/RunTask.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace velnor;
using namespace velnor::test;

namespace {

const QString accountPassword = QStringLiteral("Account1!pass");

QStringList field(const QVariantList& records, const char* key) {
    QStringList values;
    for (const QVariant& record : records)
        values.append(record.toMap().value(key).toString());
    return values;
}

bool waitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(15'000);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(10);
    return condition();
}

} // namespace

TEST(DeviceIcon, FirstMatchingWordOfTheLowerCasedTypeWins) {
    const std::vector<std::pair<QString, QString>> rows = {
        {"Android", "smartphone"}, {"iOS", "smartphone"}, {"phone", "smartphone"},
        {"Linux", "computer"},     {"macos", "computer"}, {"Windows", "computer"},
        {"desktop", "computer"},   {"web", "language"},   {"WebKit", "language"},
        {"unknown", "devices"},    {"", "devices"},       {"android-web", "smartphone"},
        {"linux web", "computer"},
    };
    for (const auto& [type, icon] : rows)
        EXPECT_EQ(deviceIcon(type), icon) << type.toStdString();
}

class AccountPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = AccountdProcess::start(900, &whyNoServer); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server) << whyNoServer.toStdString();
        email = QStringLiteral("user%1@example.com").arg(++accounts);
        ASSERT_NO_THROW(QCoro::waitFor(device.auth.signup(email, accountPassword)));
        const QString code = server->latestCode(email, QStringLiteral("verify"));
        ASSERT_FALSE(code.isEmpty());
        ASSERT_NO_THROW(QCoro::waitFor(device.auth.verifyEmail(email, code)));
    }

    static inline QString whyNoServer;
    static inline std::unique_ptr<AccountdProcess> server;
    static inline int accounts = 0;
    TestServices device{server ? server->url() : QUrl()}; // SetUp fails without a server
    QString email;
};

TEST_F(AccountPages, SessionsListTheDevicesAndRevokeOneThenAll) {
    TestServices laptop(server->url());
    ASSERT_NO_THROW(QCoro::waitFor(laptop.auth.login(email, accountPassword)));

    SessionsController sheet(device.auth);
    EXPECT_TRUE(sheet.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    ASSERT_EQ(sheet.sessions().size(), 2) << sheet.errorMessage().toStdString();
    EXPECT_EQ(sheet.errorMessage(), "");
    int current = -1;
    for (int i = 0; i < 2; ++i) {
        const QVariantMap session = sheet.sessions()[i].toMap();
        EXPECT_EQ(session.value("icon"), "computer") << "a linux device";
        if (session.value("isCurrent").toBool())
            current = i;
    }
    ASSERT_NE(current, -1);
    const QString laptopSession =
        sheet.sessions()[1 - current].toMap().value("sessionId").toString();

    QSignalSpy notices(&sheet, &SessionsController::notice);
    QCoro::waitFor(sheet.logoutSession(laptopSession));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), "Session revoked");
    EXPECT_EQ(sheet.sessions().size(), 1);
    EXPECT_FALSE(field(sheet.sessions(), "sessionId").contains(laptopSession));
    SessionsController reopened(device.auth);
    ASSERT_TRUE(waitUntil([&] { return !reopened.isLoading(); }));
    EXPECT_EQ(field(reopened.sessions(), "sessionId"), field(sheet.sessions(), "sessionId"))
        << "the service no longer lists the laptop";

    QSignalSpy closed(&sheet, &SessionsController::closeRequested);
    QCoro::waitFor(sheet.logoutAllSessions());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(QCoro::waitFor(device.auth.isLoggedIn()))
        << "revoking all signs this device out too";
}

TEST_F(AccountPages, RefusedRevocationsKeepTheListAndTheSignIn) {
    SessionsController sheet(device.auth);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    ASSERT_EQ(sheet.sessions().size(), 1);

    QSignalSpy errors(&sheet, &SessionsController::errorOccurred);
    QCoro::waitFor(sheet.logoutSession(QStringLiteral("no-such-session")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith("Failed to revoke session: "));
    EXPECT_EQ(sheet.sessions().size(), 1);

    // Without the service nothing is revoked, and this device stays signed in.
    TestServices offline;
    QCoro::waitFor(offline.store.write(QStringLiteral("refresh_token"), QStringLiteral("r")));
    SessionsController offlineSheet(offline.auth);
    ASSERT_TRUE(waitUntil([&] { return !offlineSheet.isLoading(); }));
    QSignalSpy offlineErrors(&offlineSheet, &SessionsController::errorOccurred);
    QSignalSpy closed(&offlineSheet, &SessionsController::closeRequested);
    QCoro::waitFor(offlineSheet.logoutAllSessions());
    EXPECT_EQ(closed.count(), 0);
    ASSERT_EQ(offlineErrors.count(), 1);
    EXPECT_TRUE(offlineErrors.at(0).at(0).toString().startsWith("Failed to revoke all sessions: "));
    EXPECT_TRUE(QCoro::waitFor(offline.auth.isLoggedIn()));
}

TEST_F(AccountPages, AFailedFetchShowsItsTextInsteadOfTheList) {
    TestServices offline; // nothing listens there
    SessionsController sheet(offline.auth);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    EXPECT_TRUE(sheet.sessions().isEmpty());
    EXPECT_FALSE(sheet.errorMessage().isEmpty());
}

TEST_F(AccountPages, ProfileShowsTheAddressAndLogoutForgetsTheVault) {
    device.vault.createVault(QStringLiteral("Master1!pass"));
    NavigationRecorder navigator;
    ProfileController profile(device.auth, device.vault);
    ASSERT_TRUE(waitUntil([&] { return !profile.userEmail().isEmpty(); }));
    EXPECT_EQ(profile.userEmail(), email);

    QCoro::waitFor(profile.logoutAndForget());
    EXPECT_FALSE(QFile::exists(device.vaultFile()));
    EXPECT_FALSE(device.vault.isUnlocked());
    EXPECT_FALSE(QCoro::waitFor(device.auth.isLoggedIn()));
    ASSERT_EQ(navigator.navigationCount(), 1);
    EXPECT_EQ(navigator.lastNavigation().operation, NavigatorKey::ResetTo);
    EXPECT_EQ(navigator.lastNavigation().target, "/auth");
    // Nothing was sent: the account still signs in elsewhere.
    TestServices laptop(server->url());
    EXPECT_NO_THROW(QCoro::waitFor(laptop.auth.login(email, accountPassword)));
}

TEST_F(AccountPages, DeletingTheAccountRemovesItEverywhereAndForgetsTheVault) {
    device.vault.createVault(QStringLiteral("Master1!pass"));
    TestServices laptop(server->url());
    ASSERT_NO_THROW(QCoro::waitFor(laptop.auth.login(email, accountPassword)));
    NavigationRecorder navigator;
    ProfileController profile(device.auth, device.vault);

    QSignalSpy errors(&profile, &ProfileController::errorOccurred);
    QCoro::waitFor(profile.deleteAccountAndVault());
    EXPECT_EQ(errors.count(), 0) << (errors.isEmpty()
                                         ? ""
                                         : errors.at(0).at(0).toString().toStdString());
    EXPECT_FALSE(QFile::exists(device.vaultFile()));
    EXPECT_FALSE(QCoro::waitFor(device.auth.isLoggedIn()));
    ASSERT_EQ(navigator.navigationCount(), 1);
    EXPECT_EQ(navigator.lastNavigation().target, "/auth");
    // The other device's session went with the account, and the address no longer signs in.
    SessionsController laptopSheet(laptop.auth);
    ASSERT_TRUE(waitUntil([&] { return !laptopSheet.isLoading(); }));
    EXPECT_TRUE(laptopSheet.sessions().isEmpty());
    EXPECT_ANY_THROW(run(laptop.auth.login(email, accountPassword)));
}
