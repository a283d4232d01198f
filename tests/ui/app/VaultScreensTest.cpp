/*
 * Drives the setup, unlock and restore-from-cloud controllers directly, without QML, against
 * TestServices: a temporary vault, in-memory credentials and an unreachable account service. Each
 * test builds its services first, then a NavigationRecorder, then the controller. It then checks
 * errorMessage, isLoading or isDeleting, the vault's state and file, and the recorded navigations
 * and snack bars. Cloud copies come from a second TestServices in makeCloudVault and are passed as
 * JSON text, in the shape the service sends. Calls that would reach the service fail, so the
 * delete tests see only the offline outcomes.
 */
#include "NavigationRecorder.h"
#include "RestoreCloudVaultController.h"
#include "SetupVaultController.h"
#include "TestServices.h"
#include "UnlockVaultController.h"
#include "vault/VaultFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace velnor;
using test::NavigationRecorder;
using test::TestServices;

namespace {

// Meets every password rule: 14 characters, with an uppercase letter, a digit and "!".
const QString kMaster = QStringLiteral("Correct1!horse");

// An access token that expires in 2100, so requests go out without a renewal and
// fail only when the (unreachable) service does not answer.
void storeAccessToken(TestServices& services) {
    // Blocks until the store write completes, so the token is present before any controller
    // starts.
    QCoro::waitFor(services.store.write(
        CredentialStore::kAccessToken,
        QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjQxMDI0NDQ4MDB9.c2ln")));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so the comparisons still run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // QVERIFY returns only from this helper; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A cloud copy as the service sends it: the vault file's values, `data` named
// `encryptedData`, and the service's own timestamps.
QString cloudCopyOf(const nlohmann::ordered_json& envelope) {
    // Keys are inserted in this order, and ordered_json keeps that order. The extra key lets the
    // restore test check that unknown fields are not written.
    nlohmann::ordered_json cloud;
    cloud["encryptedData"] = envelope["data"];
    cloud["salt"] = envelope["salt"];
    cloud["version"] = envelope["version"];
    // Fixed values, so the restore test can check that the cloud's timestamps reach the file
    // unchanged.
    cloud["createdAt"] = 1700000000123LL;
    cloud["lastModified"] = 1700000999456LL;
    cloud["ignoredByTheClient"] = true;
    return QString::fromStdString(cloud.dump());
}

// A cloud vault made with `password` on another device, holding one host.
QString makeCloudVault(const QString& password) {
    // Its temporary folder is removed when it goes out of scope; only the JSON text is returned.
    TestServices other;
    other.vault.createVault(password);
    // A single host, so a restore can be recognised by a host count of 1.
    other.vault.addHost({{"id", "1"}, {"name", "from the cloud"}});
    return cloudCopyOf(VaultFile(other.vaultFile()).readJson());
}

} // namespace

class VaultScreensTest : public QObject {
    Q_OBJECT

private slots:
    // --- Setup ----------------------------------------------------------------------

    void setupChecksRulesInOrder_data() {
        // Rows follow the order of the checks: presence, length, kinds of character, then the
        // match with the confirmation.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "" << "Please enter a master password";
        // Has every kind but only 4 characters, so the length message wins.
        QTest::newRow("short but strong") << "Ab1!" << "Ab1!" << "Password must be at least 8 characters";
        QTest::newRow("lower case only") << "abcdefgh" << "abcdefgh"
            << "Password must contain at least 1 uppercase letter, 1 number, and 1 special character";
        QTest::newRow("hyphen is not special") << "Abcdefg1-" << "Abcdefg1-"
            << "Password must contain at least 1 uppercase letter, 1 number, and 1 special character";
        // Every rule is met and the two texts differ in the last character only, so only the match
        // fails.
        QTest::newRow("confirmation differs by one") << "Abcdefg1!" << "Abcdefg1?" << "Passwords do not match";
        // Passwords are used as typed: a trailing space is part of it.
        QTest::newRow("no trimming") << "Abcdefg1! " << "Abcdefg1!" << "Passwords do not match";
    }

    void setupChecksRulesInOrder() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        // Services and the recorder exist before the controller is made.
        TestServices services;
        NavigationRecorder navigator;
        SetupVaultController controller;
        controller.createVault(password, confirmation);
        QCOMPARE(controller.errorMessage(), message);
        QVERIFY(!controller.isLoading());
        QVERIFY(!services.vault.vaultExists());
        // A rejected password leaves no vault, no loading state and no navigation.
        QCOMPARE(navigator.navigationCount(), 0);
    }

    void setupCreatesAnOpenVaultAndGoesHome() {
        TestServices services;
        NavigationRecorder navigator;
        SetupVaultController controller;
        // This call fails first and leaves an error; the successful call must clear it.
        controller.createVault(QStringLiteral("x"), {});
        controller.createVault(kMaster, kMaster);
        QCOMPARE(controller.errorMessage(), QString());
        QVERIFY(services.vault.isUnlocked());
        QCOMPARE(navigator.lastNavigation().operation, NavigatorKey::Replace);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/home"));
        // The screen is going away; the button stays disabled until then.
        QVERIFY(controller.isLoading());
        // Locking and reopening with kMaster shows that the vault was created with that password.
        services.vault.lockVault();
        QVERIFY(services.vault.unlockVault(kMaster));
    }

    void setupReportsAFailedCreation() {
        TestServices services;
        NavigationRecorder navigator;
        // A folder where the vault file should be makes the write fail.
        QVERIFY(QDir().mkpath(services.vaultFile()));
        SetupVaultController controller;
        controller.createVault(kMaster, kMaster);
        QVERIFY(controller.errorMessage().startsWith(QStringLiteral("Failed to create vault: Exception: ")));
        QVERIFY(!controller.isLoading());
        QCOMPARE(navigator.navigationCount(), 0);
    }

    void strengthMeterFollowsTheField() {
        SetupVaultController controller;
        // Counts every notification from the meter.
        QSignalSpy changed(controller.strength(), &StrengthMeter::changed);
        controller.checkPasswordStrength(QStringLiteral("Abcdefg1!"));
        QCOMPARE(controller.strength()->label(), QStringLiteral("Strong"));
        controller.checkPasswordStrength(QStringLiteral("Abcdefg1!"));
        QCOMPARE(changed.count(), 1); // the same value notifies nobody
        // An empty field gives an empty label and 0, unlike "abc", which gives "Weak".
        controller.checkPasswordStrength({});
        QCOMPARE(controller.strength()->label(), QString());
        QCOMPARE(controller.strength()->score(), 0.0);
    }

    // --- Unlock ---------------------------------------------------------------------

    void unlockAnswersEachOutcome() {
        TestServices services;
        services.vault.createVault(kMaster);
        services.vault.lockVault();
        NavigationRecorder navigator;
        UnlockVaultController controller;
        QSignalSpy rejected(&controller, &UnlockVaultController::passwordRejected);

        // An empty password is turned away before the vault is tried: a message, but no
        // passwordRejected signal.
        controller.unlockVault({});
        QCOMPARE(controller.errorMessage(), QStringLiteral("Please enter your master password"));
        QCOMPARE(rejected.count(), 0);

        // Not trimmed: the password with a space around it is a different password.
        controller.unlockVault(kMaster + QLatin1Char(' '));
        QCOMPARE(controller.errorMessage(), QStringLiteral("Incorrect password. Please try again."));
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!controller.isLoading());
        QVERIFY(!services.vault.isUnlocked());

        controller.unlockVault(kMaster);
        QCOMPARE(controller.errorMessage(), QString()); // cleared at the start of each attempt
        QVERIFY(services.vault.isUnlocked());
        // The earlier failures did not navigate, so this is the only entry.
        QCOMPARE(navigator.navigationCount(), 1);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/home"));
    }

    void unlockTreatsADamagedVaultAsAWrongPassword() {
        TestServices services;
        // Malformed JSON with a numeric salt and an unterminated array.
        writeFile(services.vaultFile(), "{\"salt\": 12, \"data\": [");
        UnlockVaultController controller;
        controller.unlockVault(kMaster);
        // A file that cannot be read gives the same message as a wrong password.
        QCOMPARE(controller.errorMessage(), QStringLiteral("Incorrect password. Please try again."));
    }

    void forgottenMasterPasswordDeletesEverythingEvenOffline() {
        TestServices services; // the account service is unreachable
        services.vault.createVault(kMaster);
        services.vault.lockVault();
        NavigationRecorder navigator;
        UnlockVaultController controller;
        controller.deleteVaultAndReset();
        // The deletion is asynchronous, so the test polls until isDeleting turns false.
        QTRY_VERIFY(!controller.isDeleting());
        QVERIFY(!services.vault.vaultExists());
        QCOMPARE(navigator.lastSnackBar().text,
                 QStringLiteral("Vault deleted successfully. You can now create a new vault."));
        QVERIFY(!navigator.lastSnackBar().isError);
        QCOMPARE(navigator.lastSnackBar().durationMs, 4000);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/setup"));
    }

    void forgottenMasterPasswordReportsALocalFailure() {
        TestServices services;
        // A non-empty folder in place of the vault file cannot be removed.
        QVERIFY(QDir().mkpath(services.vaultFile() + QStringLiteral("/blocker")));
        NavigationRecorder navigator;
        UnlockVaultController controller;
        // The local failure shows an error snack bar and the screen stays.
        controller.deleteVaultAndReset();
        QTRY_VERIFY(!controller.isDeleting());
        QVERIFY(navigator.lastSnackBar().isError);
        QVERIFY(navigator.lastSnackBar().text.startsWith(QStringLiteral("Failed to delete vault: ")));
        QCOMPARE(navigator.navigationCount(), 0);
    }

    // --- Restore --------------------------------------------------------------------

    void restoreOnAFreshDeviceInstallsTheCloudCopy() {
        // Made before this test's TestServices, since destroying a TestServices uninstalls all
        // services.
        const QString cloud = makeCloudVault(kMaster);
        TestServices services;
        NavigationRecorder navigator;
        RestoreCloudVaultController controller;
        controller.setCloudVaultJson(cloud);

        controller.restoreVault({});
        QCOMPARE(controller.errorMessage(), QStringLiteral("Please enter your master password"));
        // The empty password is turned away before the cloud copy is written.
        QVERIFY(!services.vault.vaultExists()); // nothing written

        controller.restoreVault(kMaster);
        QVERIFY(services.vault.isUnlocked());
        QVERIFY(services.vault.getHosts().size() == 1);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/home"));

        // The five values land unchanged, in file order, `encryptedData` as `data`.
        const auto sent = nlohmann::ordered_json::parse(cloud.toStdString());
        const auto file = VaultFile(services.vaultFile()).readJson();
        // The dump strings are compared, so key order counts: salt, data, version, createdAt,
        // lastModified, without the extra key.
        QCOMPARE(QString::fromStdString(file.dump()),
                 QString::fromStdString(nlohmann::ordered_json{{"salt", sent["salt"]},
                                                               {"data", sent["encryptedData"]},
                                                               {"version", sent["version"]},
                                                               {"createdAt", sent["createdAt"]},
                                                               {"lastModified", sent["lastModified"]}}
                                            .dump()));
        // The next save keeps the cloud copy's salt and createdAt.
        services.vault.addHost({{"id", "2"}});
        const auto saved = VaultFile(services.vaultFile()).readJson();
        // Both values stay equal after the next save.
        QVERIFY(saved["salt"] == sent["salt"]);
        QVERIFY(saved["createdAt"] == sent["createdAt"]);
    }

    void wrongPasswordOnAFreshDeviceKeepsTheCloudCopyAsTheLocalVault() {
        const QString cloud = makeCloudVault(kMaster);
        TestServices services;
        NavigationRecorder navigator;
        RestoreCloudVaultController controller;
        QSignalSpy rejected(&controller, &RestoreCloudVaultController::passwordRejected);
        controller.setCloudVaultJson(cloud);

        // The cloud vault was made with kMaster, so this password is wrong.
        controller.restoreVault(QStringLiteral("Wrong1!password"));
        QCOMPARE(controller.errorMessage(),
                 QStringLiteral("Incorrect master password. Please try again."));
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!controller.isLoading());
        // On a fresh device the cloud copy is kept as the local vault even after a wrong password.
        QVERIFY(services.vault.vaultExists());
        QVERIFY(services.vault.unlockVault(kMaster)); // a later attempt can open it

        services.vault.lockVault();
        controller.skipRestore();
        // skipRestore leaves for /vaultCheck.
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/vaultCheck"));
    }

    void wrongPasswordNeverCostsAnEarlierLocalVault() {
        const QString cloud = makeCloudVault(kMaster);
        TestServices services;
        services.vault.createVault(QStringLiteral("Local1!vault"));
        services.vault.lockVault();
        const QByteArray localBefore = readFile(services.vaultFile());
        NavigationRecorder navigator;
        RestoreCloudVaultController controller;
        controller.setCloudVaultJson(cloud);

        // The local vault's own password is wrong for the cloud copy.
        controller.restoreVault(QStringLiteral("Local1!vault"));
        QCOMPARE(controller.errorMessage(),
                 QStringLiteral("Incorrect master password. Please try again."));
        // The local file stays byte for byte the same, and nothing navigates.
        QCOMPARE(readFile(services.vaultFile()), localBefore);
        QCOMPARE(navigator.navigationCount(), 0);

        // The right password replaces the local vault with the cloud copy.
        controller.restoreVault(kMaster);
        QVERIFY(services.vault.isUnlocked());
        QVERIFY(services.vault.getHosts().size() == 1);
        QVERIFY(readFile(services.vaultFile()) != localBefore);
    }

    void restoreReportsAHostileCloudCopy_data() {
        QTest::addColumn<QString>("cloudVault");
        // Each row breaks one expectation: valid JSON, an object, a text salt, a present data
        // field.
        QTest::newRow("not json") << "{\"salt\":";
        QTest::newRow("not an object") << "[1, 2]";
        QTest::newRow("salt is a number") << "{\"salt\": 5, \"encryptedData\": \"x\"}";
        QTest::newRow("data missing") << "{\"salt\": \"c2FsdA==\"}";
    }

    void restoreReportsAHostileCloudCopy() {
        QFETCH(QString, cloudVault);
        TestServices services;
        RestoreCloudVaultController controller;
        controller.setCloudVaultJson(cloudVault);
        controller.restoreVault(kMaster);
        // The message is printed when the prefix check fails.
        QVERIFY2(controller.errorMessage().startsWith(QStringLiteral("Failed to restore vault: ")),
                 qPrintable(controller.errorMessage()));
        QVERIFY(!controller.isLoading());
        // A bad cloud copy leaves loading off and the vault locked.
        QVERIFY(!services.vault.isUnlocked());
    }

    void deletingTheCloudVaultOfflineReportsAndStays() {
        TestServices services;
        // With a token stored, the delete request is sent and fails at the unreachable address.
        storeAccessToken(services);
        NavigationRecorder navigator;
        RestoreCloudVaultController controller;
        controller.setCloudVaultJson(makeCloudVault(kMaster));
        controller.deleteCloudVaultAndReset();
        QTRY_VERIFY(!controller.isDeleting());
        // Unlike the local deletion, a failed cloud deletion shows an error and does not navigate.
        QVERIFY(navigator.lastSnackBar().isError);
        QVERIFY2(navigator.lastSnackBar().text.startsWith(QStringLiteral("Failed to delete cloud vault: ")),
                 qPrintable(navigator.lastSnackBar().text));
        QCOMPARE(navigator.navigationCount(), 0);
    }

    void controllersGoneBeforeTheirReplyChangeNothing() {
        TestServices services;
        // With a token stored the deletions go out and fail only later, after the
        // screens are gone.
        storeAccessToken(services);
        NavigationRecorder navigator;
        // The controllers are made on the heap so that they can be deleted while their deletions
        // are still pending.
        auto* restore = new RestoreCloudVaultController;
        restore->deleteCloudVaultAndReset();
        auto* unlock = new UnlockVaultController;
        unlock->deleteVaultAndReset();
        delete restore;
        delete unlock;
        // Gives the failing requests time to finish after the controllers are gone.
        QTest::qWait(300);
        QCOMPARE(navigator.navigationCount(), 0);
        // Neither a navigation nor a snack bar follows from the late replies.
        QCOMPARE(navigator.snackBarCount(), 0);
    }
};

// No window is needed, since the controllers are driven directly.
QTEST_GUILESS_MAIN(VaultScreensTest)
#include "VaultScreensTest.moc"
