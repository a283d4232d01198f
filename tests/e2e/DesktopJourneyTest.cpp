// The whole way in, through the real application: each step below is the real
// app in its own process (offscreen, its own desktop keyring in a private D-Bus
// session, its own home folder), driven by mouse clicks and typed keys against a
// real velnor-accountd on loopback.
//
//   device A: sign up, code from the server's mail, verify, create the vault, /home
//   device A again (a restart): unlock, /home
//   device B (another vault folder): sign in, restore the cloud vault, /home
//   device A: add, edit and sync records on the pages; device B picks them up
#include "AppDriver.h"
#include "AppServices.h"
#include "AppWindow.h"
#include "PagesJourney.h"
#include "VelnorQmlPlugins.h"
#include "support/AccountdProcess.h"
#include "sync/SyncService.h"
#include "vault/VaultService.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

using namespace velnor;

namespace {

const QString kEmail = QStringLiteral("journey@example.com");
const QString kAccountPassword = QStringLiteral("Account1!pass");
const QString kMasterPassword = QStringLiteral("Master1!vault");
const QString kRestorePage = QStringLiteral("qrc:/qt/qml/Velnor/App/RestoreCloudVaultPage.qml");

// --- One step, inside the app's process ---------------------------------------------

using test::AppDriver;

void signUpAndCreateVault(AppDriver& app) {
    app.waitForRoute(QStringLiteral("/auth"));
    app.type(QStringLiteral("emailField"), kEmail);
    app.click(QStringLiteral("mainButton"));
    app.waitFor([&] { return app.find(QStringLiteral("passwordField"))->isVisible(); },
                QStringLiteral("the password step"));
    app.type(QStringLiteral("passwordField"), kAccountPassword);
    app.click(QStringLiteral("mainButton")); // "Create Account"
    app.waitFor([&] { return app.find(QStringLiteral("verificationCodeField"))->isVisible(); },
                QStringLiteral("the verification step"));
    const QString code = test::AccountdProcess::latestCodeIn(
        qEnvironmentVariable("VELNOR_E2E_MAIL_DIR"), kEmail, QStringLiteral("verify"));
    if (code.isEmpty())
        AppDriver::fail(QStringLiteral("no verification mail"));
    app.type(QStringLiteral("verificationCodeField"), code);
    app.click(QStringLiteral("verifyButton"));

    // A new account has no cloud vault: the vault check leads to setup.
    app.waitForRoute(QStringLiteral("/setup"));
    app.type(QStringLiteral("masterPasswordField"), kMasterPassword);
    app.type(QStringLiteral("confirmPasswordField"), kMasterPassword);
    app.click(QStringLiteral("createVaultButton"));
    app.waitForRoute(QStringLiteral("/home"));

    // What the user then keeps and syncs, for the second device to restore.
    const AppServices services = AppServices::current();
    services.vault().addHost({{"id", "1700000000000"}, {"name", "journey host"}});
    if (!QCoro::waitFor(services.sync().uploadVault()))
        AppDriver::fail(QStringLiteral("upload failed"));
}

void signInAndRestore(AppDriver& app) {
    app.waitForRoute(QStringLiteral("/auth"));
    app.click(QStringLiteral("modeSwitch")); // "Already have an account? Login"
    app.type(QStringLiteral("emailField"), kEmail);
    app.click(QStringLiteral("mainButton"));
    app.waitFor([&] { return app.find(QStringLiteral("passwordField"))->isVisible(); },
                QStringLiteral("the password step"));
    app.type(QStringLiteral("passwordField"), kAccountPassword);
    app.click(QStringLiteral("mainButton")); // "Login"
    app.waitForRoute(kRestorePage);
    app.type(QStringLiteral("masterPasswordField"), kMasterPassword);
    app.click(QStringLiteral("restoreButton"));
    app.waitForRoute(QStringLiteral("/home"));
    const RecordList hosts = AppServices::current().vault().getHosts();
    if (hosts.size() != 1)
        AppDriver::fail(QStringLiteral("the restored vault does not hold the synced host"));
}

int runStep(int argc, char* argv[], const QString& step) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    prepareApplication(app);
    QQmlApplicationEngine engine;
    if (!loadMainApp(engine))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    AppDriver driver(*window);
    try {
        if (step == QLatin1String("sign-up"))
            signUpAndCreateVault(driver);
        else if (step == QLatin1String("unlock"))
            test::unlockVault(driver, kMasterPassword);
        else if (step == QLatin1String("restore"))
            signInAndRestore(driver);
        else if (step == QLatin1String("work-on-pages"))
            test::workOnPagesAndSync(driver, kMasterPassword);
        else if (step == QLatin1String("pick-up-changes"))
            test::syncAndFindTheChanges(driver, kMasterPassword);
        else
            AppDriver::fail("unknown step " + step);
    } catch (const std::exception& error) {
        std::cerr << "step " << qPrintable(step) << " failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// --- The journey, from the test's process ----------------------------------------------

QString g_self;

class DesktopJourney : public ::testing::Test {
protected:
    // Runs one step as the app in a fresh process of its own, for one device.
    void runAppStep(const QString& step, const QString& deviceHome) {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), deviceHome);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR",
                                 "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELNOR_ACCOUNT_SERVICE_URL"), m_server->url().toString());
        env.insert(QStringLiteral("VELNOR_E2E_MAIL_DIR"), m_server->mailFolder());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        // A private session bus with the device's own keyring, unlocked as a
        // desktop login would; the keyring file stays in the device's home.
        app.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("printf journey | gnome-keyring-daemon --unlock "
                                  "--components=secrets >/dev/null && exec \"$0\" --step \"$1\""),
                   g_self, step});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(app.waitForFinished(180'000)) << "step " << step.toStdString() << " hung";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << "step " << step.toStdString();
    }

    QString m_whyNoServer;
    std::unique_ptr<test::AccountdProcess> m_server =
        test::AccountdProcess::start(900, &m_whyNoServer);
    QTemporaryDir m_deviceA;
    QTemporaryDir m_deviceB;
};

TEST_F(DesktopJourney, SignUpUnlockAfterRestartAndRestoreOnASecondDevice) {
    ASSERT_TRUE(m_server) << m_whyNoServer.toStdString();
    runAppStep(QStringLiteral("sign-up"), m_deviceA.path());
    ASSERT_FALSE(HasFailure());
    runAppStep(QStringLiteral("unlock"), m_deviceA.path());
    ASSERT_FALSE(HasFailure());
    runAppStep(QStringLiteral("restore"), m_deviceB.path());
}

TEST_F(DesktopJourney, RecordsMadeOnOneDeviceReachTheOtherAfterItsSync) {
    ASSERT_TRUE(m_server) << m_whyNoServer.toStdString();
    runAppStep(QStringLiteral("sign-up"), m_deviceA.path());
    ASSERT_FALSE(HasFailure());
    runAppStep(QStringLiteral("restore"), m_deviceB.path());
    ASSERT_FALSE(HasFailure());
    runAppStep(QStringLiteral("work-on-pages"), m_deviceA.path());
    ASSERT_FALSE(HasFailure());
    runAppStep(QStringLiteral("pick-up-changes"), m_deviceB.path());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && QLatin1String(argv[1]) == QLatin1String("--step"))
        return runStep(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
