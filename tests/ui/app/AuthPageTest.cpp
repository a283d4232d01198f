/*
 * Qt Test cases drive AuthPageController through sign-up, sign-in, e-mail verification, password
 * reset and local input checks. The controller is observed through its own properties and through
 * a NavigationRecorder that logs snack bars and screen changes. In each test a TestServices and,
 * where needed, the recorder are created before the controller. TestServices is built either
 * without a URL, for checks that must stop before any request, or with the URL of one accountd
 * process started in initTestCase. Mailed verification and reset codes are read back from that
 * server, so the flows run end to end.
 */
#include "AuthPageController.h"
#include "NavigationRecorder.h"
#include "TestServices.h"
#include "support/AccountdProcess.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace velnor;
using test::NavigationRecorder;
using test::TestServices;

namespace {

// The exact texts of the two local password rules. The rules test and the reset test both compare
// snack bars against them.
const QString kTooShort = QStringLiteral("Password must be at least 8 characters");
const QString kMissingKind = QStringLiteral(
    "Password must contain at least 1 uppercase letter, 1 number, and 1 special character");
// Satisfies both rules: 13 characters with an upper-case letter, a digit and a special character.
const QString kAccountPassword = QStringLiteral("Account1!pass");

// Enters the password step of the current mode with the given e-mail.
void reachPasswordStep(AuthPageController& page, const QString& email) {
    page.setEmail(email);
    page.handleEmailSubmit();
    // QTRY_VERIFY polls because the password step opens only after a short loading pause.
    QTRY_VERIFY(page.passwordStep());
}

} // namespace

class AuthPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QString whyNot;
        // One server serves every test function, so accounts persist across tests. Each test that
        // creates an account uses its own address.
        m_server = test::AccountdProcess::start(900, &whyNot);
        QVERIFY2(m_server, qPrintable(whyNot));
    }

    void headingFollowsTheStep() {
        TestServices services;
        AuthPageController page;
        // Joining title and subtitle lets one comparison check both.
        const auto heading = [&] { return page.title() + QLatin1Char('|') + page.subtitle(); };
        QVERIFY(page.isSignUp());
        QCOMPARE(heading(), QStringLiteral("Create Account|Sign up to start using Velnor"));
        page.toggleAuthMode();
        QCOMPARE(heading(), QStringLiteral("Welcome Back|Login to access your vault"));
        page.startForgotPasswordFlow();
        QCOMPARE(heading(),
                 QStringLiteral("Reset Password|Enter your email to receive a reset code"));

        // Until the code is sent the subtitle does not name the address.
        QSignalSpy headingChanged(&page, &AuthPageController::headingChanged);
        page.setEmail(QStringLiteral("a@b.cd"));
        QCOMPARE(headingChanged.count(), 0); // the reset subtitle does not show the address
    }

    void emailCheck_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Empty and blank-only input get the "enter" message, while malformed input gets the
        // "valid" message.
        QTest::newRow("empty") << ""
                               << "Please enter your email";
        QTest::newRow("spaces") << "   \t "
                                << "Please enter your email";
        QTest::newRow("long last label") << "user@example.museum"
                                         << "Please enter a valid email";
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80@example.com")
                               << "Please enter a valid email";
        QTest::newRow("right to left")
            << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D@example.com")
            << "Please enter a valid email";
        // Surrounding whitespace is trimmed before the check, and a 10000-character local part is
        // still accepted, so there is no length cap.
        QTest::newRow("trimmed") << "  first.last-x@mail.example.de \n"
                                 << "";
        QTest::newRow("ten thousand characters")
            << QString(10'000, QLatin1Char('a')) + "@example.com"
            << "";
    }

    void emailCheck() {
        QFETCH(QString, email);
        QFETCH(QString, message);
        TestServices services;
        NavigationRecorder navigator;
        AuthPageController page;
        page.setEmail(email);
        page.handleEmailSubmit();
        // A rejected address ends in exactly one error snack bar, with no step change and no
        // loading state.
        if (!message.isEmpty()) {
            QCOMPARE(navigator.snackBarCount(), 1);
            QCOMPARE(navigator.lastSnackBar().text, message);
            QVERIFY(navigator.lastSnackBar().isError);
            QVERIFY(!page.passwordStep());
            QVERIFY(!page.isLoading());
            return;
        }
        // An accepted address first shows loading, then opens the password step and clears
        // loading.
        QVERIFY(page.isLoading()); // the short pause before the password slides open
        QTRY_VERIFY(page.passwordStep());
        QVERIFY(!page.isLoading());
        QCOMPARE(navigator.snackBarCount(), 0);
    }

    void signUpPasswordRulesStopBeforeAnyRequest_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "Please enter your password";
        QTest::newRow("short") << "Ab1!" << kTooShort;
        QTest::newRow("no special character") << "Abcdefg1" << kMissingKind;
        QTest::newRow("no upper case") << "abcdefg1!" << kMissingKind;
    }

    void signUpPasswordRulesStopBeforeAnyRequest() {
        QFETCH(QString, password);
        QFETCH(QString, message);
        TestServices services; // unreachable: a request would end in a network message
        NavigationRecorder navigator;
        AuthPageController page;
        // Each row reaches the sign-up password step first, because the rules apply only to
        // submitted passwords there.
        reachPasswordStep(page, QStringLiteral("user@example.com"));
        page.setPassword(password);
        page.handlePasswordSubmit();
        QCOMPARE(navigator.lastSnackBar().text, message);
        // Loading never starts, which shows the rule stopped the submit before any request.
        QVERIFY(!page.isLoading());
    }

    void signInSendsAnyNonEmptyPasswordAndShowsTheFailure() {
        TestServices services(m_server->url());
        NavigationRecorder navigator;
        AuthPageController page;
        // Sign-in mode applies no local password rules, so even "x" is sent to the service.
        page.toggleAuthMode();
        reachPasswordStep(page, QStringLiteral("  nobody@example.com "));
        page.setPassword(QStringLiteral("x"));
        page.handlePasswordSubmit();
        QVERIFY(page.isLoading());
        QTRY_VERIFY(!page.isLoading());
        // The service's own refusal text, not a password rule.
        QVERIFY(navigator.lastSnackBar().isError);
        QVERIFY(navigator.lastSnackBar().text != kTooShort);
        QVERIFY(!navigator.lastSnackBar().text.isEmpty());
        QVERIFY(page.passwordStep()); // a failure never changes the step
        // The e-mail is kept exactly as typed, spaces included, after the failure.
        QCOMPARE(page.email(), QStringLiteral("  nobody@example.com "));
        QCOMPARE(navigator.navigationCount(), 0);
    }

    void modeSwitchAndResetFlowResetTheFields() {
        TestServices services;
        NavigationRecorder navigator;
        AuthPageController page;
        reachPasswordStep(page, QStringLiteral("user@example.com"));
        page.setPassword(QStringLiteral("Abcdefg1!"));
        page.setCode(QStringLiteral("123456"));
        QVERIFY(page.strengthVisible());
        QCOMPARE(page.strength()->label(), QStringLiteral("Strong"));

        // Switching mode keeps the e-mail but clears password, code and strength, and closes the
        // password step.
        page.toggleAuthMode();
        QVERIFY(!page.isSignUp());
        QVERIFY(!page.passwordStep());
        QCOMPARE(page.email(), QStringLiteral("user@example.com"));
        QCOMPARE(page.password(), QString());
        QCOMPARE(page.code(), QString());
        QCOMPARE(page.strength()->score(), 0.0);
        QCOMPARE(page.strength()->label(), QString());

        // Computed in sign-in mode too, but never shown there.
        page.setPassword(QStringLiteral("Abcdefg1!"));
        QCOMPARE(page.strength()->label(), QStringLiteral("Strong"));
        QVERIFY(!page.strengthVisible());

        // The reset flow clears the e-mail as well.
        page.startForgotPasswordFlow();
        QVERIFY(page.resetFlow());
        QCOMPARE(page.email(), QString());
        QCOMPARE(page.password(), QString());

        page.setEmail(QStringLiteral("user@example.com"));
        // Cancelling returns to sign-in mode, not sign-up, and clears the e-mail again.
        page.cancelForgotPasswordFlow();
        QVERIFY(!page.resetFlow());
        QVERIFY(!page.isSignUp());
        QCOMPARE(page.email(), QString());
        QCOMPARE(navigator.snackBarCount(), 0);
    }

    void codesMustBeSixCharactersAfterTrimming_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        // Only the length after trimming is checked locally: five, seven and empty are refused,
        // while letters and a padded six-digit code pass.
        QTest::newRow("five") << "12345" << false;
        QTest::newRow("seven") << "1234567" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("six letters") << "abcdef" << true; // digits are the service's business
        QTest::newRow("padded") << "  123456 " << true;
    }

    void codesMustBeSixCharactersAfterTrimming() {
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        TestServices services;
        NavigationRecorder navigator;
        AuthPageController page;
        page.toggleAuthMode();
        // The code step is submitted without a code having been sent, so only the local check runs
        // and no service is needed.
        page.startForgotPasswordFlow();
        page.setCode(code);
        page.handleResetCodeSubmit();
        QCOMPARE(page.newPasswordStep(), accepted);
        QCOMPARE(navigator.snackBarCount(), accepted ? 0 : 1);
        if (!accepted)
            QCOMPARE(navigator.lastSnackBar().text,
                     QStringLiteral("Please enter the 6-digit code"));
    }

    void signUpVerifyAndLandOnTheVaultCheck() {
        TestServices services(m_server->url());
        NavigationRecorder navigator;
        AuthPageController page;
        const QString email = QStringLiteral("new-user@example.com");
        // The leading space exercises trimming on the way to a real sign-up.
        reachPasswordStep(page, QStringLiteral(" ") + email);
        page.setPassword(kAccountPassword);
        page.handlePasswordSubmit();
        QTRY_VERIFY(page.verificationStep());
        QVERIFY(!page.isLoading());
        QVERIFY(services.store.entries().empty()); // sign-up alone does not sign in
        QCOMPARE(page.subtitle(), QStringLiteral("We sent a 6-digit code to\n ") + email);

        // A wrong code gives an error snack bar and keeps the verification step.
        page.setCode(QStringLiteral("000000"));
        page.verifyCode();
        QTRY_VERIFY(!page.isLoading());
        QVERIFY(navigator.lastSnackBar().isError);
        QVERIFY(page.verificationStep());

        // The real code is read from the server's mail folder.
        page.setCode(m_server->latestCode(email, QStringLiteral("verify")));
        page.verifyCode();
        // A new account has no cloud vault: the vault check decides.
        QTRY_COMPARE(navigator.navigationCount(), 1);
        QCOMPARE(navigator.lastNavigation().operation, NavigatorKey::Replace);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/vaultCheck"));
        QVERIFY(services.store.entries().count(CredentialStore::kRefreshToken));
    }

    void signInToAnAccountWithACloudVaultOffersTheRestore() {
        const QString email = QStringLiteral("has-cloud@example.com");
        {
            TestServices device(m_server->url());
            createAccount(device, email);
            device.vault.createVault(QStringLiteral("Master1!pass"));
            QVERIFY(QCoro::waitFor(device.sync.uploadVault()));
        }
        TestServices services(m_server->url());
        NavigationRecorder navigator;
        AuthPageController page;
        page.toggleAuthMode();
        reachPasswordStep(page, email);
        page.setPassword(kAccountPassword);
        page.handlePasswordSubmit();
        QTRY_COMPARE(navigator.navigationCount(), 1);
        const auto navigation = navigator.lastNavigation();
        QCOMPARE(navigation.operation, NavigatorKey::Replace);
        QCOMPARE(navigation.target, AuthPageController::kRestorePageUrl);
        // The restore page receives the cloud vault as JSON in its properties, and it must carry
        // encrypted data and a salt.
        const auto cloud = nlohmann::ordered_json::parse(
            navigation.properties.value(QStringLiteral("cloudVaultJson")).toString().toStdString());
        QVERIFY(cloud["encryptedData"].is_string());
        QVERIFY(cloud["salt"].is_string());
        QVERIFY(page.isLoading()); // the screen is replaced; its button stays disabled
    }

    void resetTheAccountPassword() {
        const QString email = QStringLiteral("forgetful@example.com");
        TestServices services(m_server->url());
        createAccount(services, email);
        // Signing out after creating the account makes the reset start with no session.
        QCoro::waitFor(services.auth.logout());
        NavigationRecorder navigator;
        AuthPageController page;
        page.toggleAuthMode();
        page.startForgotPasswordFlow();
        page.setEmail(email);
        page.handleForgotPasswordSubmit();
        QTRY_VERIFY(page.resetCodeSent());
        QCOMPARE(page.subtitle(), QStringLiteral("Enter the code sent to\n") + email);

        page.setCode(m_server->latestCode(email, QStringLiteral("reset")));
        page.handleResetCodeSubmit();
        QVERIFY(page.newPasswordStep());
        page.setPassword(QStringLiteral("weak"));
        // A weak new password is refused locally with the length message before any request.
        page.handleNewPasswordSubmit();
        QCOMPARE(navigator.lastSnackBar().text, kTooShort);

        const QString newPassword = QStringLiteral("Renewed1!pass");
        page.setPassword(newPassword);
        page.handleNewPasswordSubmit();
        // Success ends the reset flow, returns to sign-in mode and clears every field.
        QTRY_VERIFY(!page.resetFlow());
        QCOMPARE(navigator.lastSnackBar().text,
                 QStringLiteral("Password reset successful! Please login with your new password."));
        QVERIFY(!navigator.lastSnackBar().isError);
        QVERIFY(!page.isSignUp());
        QCOMPARE(page.email(), QString());
        QCOMPARE(page.code(), QString());
        QCOMPARE(page.password(), QString());

        // The test ends by signing in with the new password against the service.
        QCoro::waitFor(services.auth.login(email, newPassword));
    }

    void aRequestWhoseScreenIsGoneChangesNothing() {
        TestServices services(m_server->url());
        NavigationRecorder navigator;
        auto* page = new AuthPageController;
        page->toggleAuthMode();
        reachPasswordStep(*page, QStringLiteral("nobody@example.com"));
        page->setPassword(QStringLiteral("whatever"));
        page->handlePasswordSubmit();
        // The controller is deleted while its sign-in request is still pending.
        delete page;
        // The wait gives the refusal time to arrive. It must reach neither the snack bar nor the
        // navigator.
        QTest::qWait(500);
        QCOMPARE(navigator.snackBarCount(), 0);
        QCOMPARE(navigator.navigationCount(), 0);
    }

private:
    // Signs up with kAccountPassword and verifies using the mailed code. A QVERIFY failure here
    // returns only from this helper, not from the calling test.
    void createAccount(TestServices& services, const QString& email) {
        QCoro::waitFor(services.auth.signup(email, kAccountPassword));
        QCoro::waitFor(services.auth.verifyEmail(
            email, m_server->latestCode(email, QStringLiteral("verify"))));
        QVERIFY(services.store.entries().count(CredentialStore::kRefreshToken));
    }

    std::unique_ptr<test::AccountdProcess> m_server;
};

QTEST_GUILESS_MAIN(AuthPageTest)
#include "AuthPageTest.moc"
