/*
 * Tests of LaunchCheckController, which decides the first screen through a single replace
 * navigation. checkVault looks only at whether a local vault exists. checkAuth uses the stored
 * refresh token and the service from initTestCase, and on a refused token it signs out and deletes
 * the vault. decisionOf reduces what the NavigationRecorder saw to one comparable string, and
 * QTRY_COMPARE polls it while asynchronous checks finish. Accounts for the valid-session case are
 * created against the real server with mailed codes.
 */
#include "LaunchCheckController.h"
#include "NavigationRecorder.h"
#include "TestServices.h"
#include "support/AccountdProcess.h"

#include <QTest>
#include <memory>

using namespace velnor;
using test::NavigationRecorder;
using test::TestServices;

namespace {

const QString kRefreshToken = CredentialStore::kRefreshToken;

// Writes the refresh token and blocks until the store has finished.
void storeRefreshToken(TestServices& services, const QString& token) {
    QCoro::waitFor(services.store.write(kRefreshToken, token));
}

QString decisionOf(const NavigationRecorder& navigator) {
    // Anything but exactly one navigation yields a placeholder such as "<0 navigations>". That
    // fails the comparison, so QTRY_COMPARE keeps waiting until the single decision arrives.
    if (navigator.navigationCount() != 1)
        return QStringLiteral("<%1 navigations>").arg(navigator.navigationCount());
    const auto navigation = navigator.lastNavigation();
    // Only a Replace counts as a decision. Any other operation is reported as "<not a replace>".
    return navigation.operation == NavigatorKey::Replace ? navigation.target
                                                         : QStringLiteral("<not a replace>");
}

} // namespace

class LaunchChecksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QString whyNot;
        m_server = test::AccountdProcess::start(900, &whyNot);
        QVERIFY2(m_server, qPrintable(whyNot));
    }

    void vaultCheckFollowsTheVaultFile() {
        for (bool vaultExists : {false, true}) {
            TestServices services;
            if (vaultExists)
                services.vault.createVault(QStringLiteral("Master1!pass"));
            NavigationRecorder navigator;
            LaunchCheckController controller;
            controller.checkVault();
            // QCOMPARE without QTRY relies on checkVault navigating before it returns.
            QCOMPARE(decisionOf(navigator), QString(vaultExists ? "/unlock" : "/setup"));
        }
    }

    void withoutAStoredSessionSignInIsShown() {
        TestServices services(m_server->url());
        services.vault.createVault(QStringLiteral("Master1!pass"));
        NavigationRecorder navigator;
        LaunchCheckController controller;
        controller.checkAuth();
        // With no stored token the sign-in screen is chosen, even though a vault exists.
        QTRY_COMPARE(decisionOf(navigator), QStringLiteral("/auth"));
        QVERIFY(services.vault.vaultExists()); // only a refused session removes it
    }

    void aSessionTheServiceRefusesTakesTheLocalVaultWithIt() {
        TestServices services(m_server->url());
        services.vault.createVault(QStringLiteral("Master1!pass"));
        // The service never issued this token, so it refuses it.
        storeRefreshToken(services, QStringLiteral("revoked-or-never-issued"));
        NavigationRecorder navigator;
        LaunchCheckController controller;
        controller.checkAuth();
        QTRY_COMPARE(decisionOf(navigator), QStringLiteral("/auth"));
        // A refusal empties the credential store and deletes the vault, leaving nothing unlocked.
        QVERIFY(services.store.entries().empty());
        QVERIFY(!services.vault.vaultExists());
        QVERIFY(!services.vault.isUnlocked());
    }

    void anUnreachableServiceKeepsTheVaultUsableOffline() {
        for (bool vaultExists : {false, true}) {
            // TestServices without a URL makes every request fail to connect.
            TestServices services; // nothing listens
            if (vaultExists)
                services.vault.createVault(QStringLiteral("Master1!pass"));
            storeRefreshToken(services, QStringLiteral("some-token"));
            NavigationRecorder navigator;
            LaunchCheckController controller;
            controller.checkAuth();
            // A failed connection falls back to the vault decision, keeping both the token and the
            // vault.
            QTRY_COMPARE(decisionOf(navigator), QString(vaultExists ? "/unlock" : "/setup"));
            QVERIFY(services.store.entries().count(kRefreshToken));
            QCOMPARE(services.vault.vaultExists(), vaultExists);
        }
    }

    void aValidSessionGoesToTheVault() {
        for (bool vaultExists : {false, true}) {
            TestServices services(m_server->url());
            signUpAndVerify(
                services, QString(vaultExists ? "with-vault@example.com" : "no-vault@example.com"));
            if (vaultExists)
                services.vault.createVault(QStringLiteral("Master1!pass"));
            // Removing the access token forces checkAuth to obtain one through the refresh token.
            QCoro::waitFor(services.store.write(CredentialStore::kAccessToken, std::nullopt));
            NavigationRecorder navigator;
            LaunchCheckController controller;
            controller.checkAuth();
            QTRY_COMPARE(decisionOf(navigator), QString(vaultExists ? "/unlock" : "/setup"));
            // Validation stored a fresh access token.
            QVERIFY(services.store.entries().count(CredentialStore::kAccessToken));
        }
    }

    void aCheckWhoseScreenIsGoneDoesNotNavigate() {
        TestServices services(m_server->url());
        storeRefreshToken(services, QStringLiteral("revoked-or-never-issued"));
        NavigationRecorder navigator;
        auto* controller = new LaunchCheckController;
        controller->checkAuth();
        // Deleting the controller before the refusal arrives leaves the check running.
        delete controller;
        // The refusal still signs out; only the navigation is dropped.
        QTRY_VERIFY(services.store.entries().empty());
        // After sign-out completes, a further 100 ms gives a late navigation the chance to show
        // up.
        QTest::qWait(100);
        QCOMPARE(navigator.navigationCount(), 0);
    }

private:
    // Creates a verified account whose refresh token is stored in services. A QVERIFY failure here
    // returns only from this helper.
    void signUpAndVerify(TestServices& services, const QString& email) {
        const QString password = QStringLiteral("Account1!pass");
        QCoro::waitFor(services.auth.signup(email, password));
        const QString code = m_server->latestCode(email, QStringLiteral("verify"));
        QVERIFY(!code.isEmpty());
        QCoro::waitFor(services.auth.verifyEmail(email, code));
        QVERIFY(services.store.entries().count(kRefreshToken));
    }

    std::unique_ptr<test::AccountdProcess> m_server;
};

QTEST_GUILESS_MAIN(LaunchChecksTest)
#include "LaunchChecksTest.moc"
