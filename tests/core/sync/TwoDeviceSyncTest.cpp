// Two devices of one account keep their vaults in step through the real
// velnor-accountd on loopback; a third with another master password is refused.
#include "account/AuthService.h"
#include "support/AccountdProcess.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"
#include "sync/PasswordMismatchException.h"
#include "sync/SyncService.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using velnor::test::run;

namespace {

const QString kEmail = QStringLiteral("grace@example.org");
const QString kAccountPassword = QStringLiteral("Account-Pass-1");
const QString kMasterPassword = QStringLiteral("one master password");

// Returns empty bytes when the file cannot be read.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One device: its own vault folder, credential store and services.
struct Device {
    // Members are built in declaration order: the folder before the vault inside it, the store and
    // device info before auth, and vault and auth before sync. No clock is passed here.
    explicit Device(const QUrl& url)
        : deviceInfo(QStringLiteral("1.0.0")), auth(url, store, deviceInfo), vault(folder.path()),
          sync(url, vault, auth) {}

    // Dereferences the vault's document, so call this only while the vault is open. It returns a
    // copy.
    Json document() { return vault.document()->json(); }

    QTemporaryDir folder;
    velnor::MemoryCredentialStore store;
    velnor::DeviceInfoService deviceInfo;
    velnor::AuthService auth;
    velnor::VaultService vault;
    velnor::SyncService sync;
};

// A complete host record in which only id, name and updatedAt vary.
Json host(const char* id, const char* name, qint64 updatedAt) {
    return {{"id", id},
            {"name", name},
            {"hostname", "10.0.0.1"},
            {"port", 22},
            {"username", "me"},
            {"label", "All"},
            {"authMethod", "password"},
            {"createdAt", 1000},
            {"updatedAt", updatedAt},
            {"password", "pw"}};
}

class TwoDeviceSyncTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        QString whyNot;
        // Skips the test with the given reason when the account server cannot be started.
        server = velnor::test::AccountdProcess::start(900, &whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        a = std::make_unique<Device>(server->url());
        b = std::make_unique<Device>(server->url());
        // A signs up and confirms its email with the latest code the server issued. B then logs in
        // to the same account.
        run(a->auth.signup(kEmail, kAccountPassword));
        run(a->auth.verifyEmail(kEmail, server->latestCode(kEmail)));
        run(b->auth.login(kEmail, kAccountPassword));
    }

    std::unique_ptr<velnor::test::AccountdProcess> server;
    std::unique_ptr<Device> a, b;
};

TEST_P(TwoDeviceSyncTest, BothDevicesEndIdenticalInEitherOrder) {
    // Device A starts the vault and its first sync makes the cloud copy.
    a->vault.createVault(kMasterPassword);
    a->vault.addHost(host("h1", "web", 1000));
    a->vault.addSshKey(Json{{"title", "deploy"},
                            {"keyType", "Ed25519"},
                            {"privateKey", "KEY"},
                            {"createdAt", 1000},
                            {"updatedAt", 1000},
                            {"id", "k1"}});
    // No cloud copy exists yet, so this first sync uploads A's vault.
    run(a->sync.sync());

    // Device B restores that copy with the same master password.
    const auto cloud = run(b->sync.downloadVault());
    ASSERT_TRUE(cloud.has_value());
    // The download is in wire form, so encryptedData, salt and version are moved into the envelope
    // fields data, salt and version.
    velnor::VaultEnvelope envelope =
        velnor::VaultEnvelope::fromJson(Json{{"salt", (*cloud)["salt"]},
                                             {"data", (*cloud)["encryptedData"]},
                                             {"version", (*cloud)["version"]}});
    ASSERT_TRUE(b->vault.installVault(envelope, kMasterPassword));

    // Each device changes its vault on its own.
    a->vault.addHost(host("h2", "db", 2000));
    a->vault.deleteSshKey(QStringLiteral("k1"));
    b->vault.addSnip(Json{{"description", "disk"},
                          {"command", "df -h"},
                          {"createdAt", 2500},
                          {"updatedAt", 2500},
                          {"id", "s1"}});
    b->vault.updateHost(host("h1", "web (edited)", 3000));

    // The parameter picks which device syncs first, and the third sync lets that device pick up
    // what the second one merged. With A first: A uploads h2 and the k1 deletion. B then keeps its
    // h1 at 3000 over 1000, appends h2, drops k1 and uploads with its snip. Finally A takes h1 and
    // s1 from the cloud.
    Device& firstToSync = GetParam() ? *a : *b;
    Device& secondToSync = GetParam() ? *b : *a;
    run(firstToSync.sync.sync());
    run(secondToSync.sync.sync());
    run(firstToSync.sync.sync());

    // h1 comes first on both devices because cloud-only records are appended after local ones.
    const Json expectedHosts =
        Json::array({host("h1", "web (edited)", 3000), host("h2", "db", 2000)});
    for (Device* device : {a.get(), b.get()}) {
        const Json doc = device->document();
        EXPECT_EQ(doc["hosts"], expectedHosts);
        EXPECT_EQ(doc["sshKeys"], Json::array());
        EXPECT_EQ(doc["savedSnips"].size(), 1u);
        EXPECT_EQ(doc["deletedIds"], Json::parse(R"({"sshKeys":["k1"],"hosts":[],"snips":[]})"));
    }
    EXPECT_EQ(a->vault.document()->toCompactJson(), b->vault.document()->toCompactJson());

    // A third device of the account with another master password is refused and
    // changes nothing on either side.
    Device c(server->url());
    run(c.auth.login(kEmail, kAccountPassword));
    c.vault.createVault(QStringLiteral("a different master password"));
    c.vault.addHost(host("h9", "stray", 9000));
    const QByteArray cFileBefore = fileBytes(c.vault.getVaultFile());
    const Json cloudBefore = *run(c.sync.downloadVault());

    try {
        // The refusal arrives as PasswordMismatchException. Afterwards C's file, the cloud
        // ciphertext and C's single host h9 are all checked as unchanged.
        run(c.sync.sync());
        ADD_FAILURE() << "sync with another master password succeeded";
    } catch (const velnor::PasswordMismatchException& mismatch) {
        EXPECT_TRUE(mismatch.textForm().contains(QStringLiteral("different master password")));
    }
    EXPECT_EQ(fileBytes(c.vault.getVaultFile()), cFileBefore);
    EXPECT_EQ(run(c.sync.downloadVault())->at("encryptedData"), cloudBefore["encryptedData"]);
    EXPECT_EQ(c.document()["hosts"].size(), 1u);
}

// true names the order in which A syncs first.
INSTANTIATE_TEST_SUITE_P(Orders, TwoDeviceSyncTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "AThenB" : "BThenA"; });

} // namespace
