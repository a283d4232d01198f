// The velnor-vault merge and sync subcommands, run as a script would run them.
#include "account/AuthService.h"
#include "support/AccountdProcess.h"
#include "support/QtPrinters.h"
#include "support/RunTask.h"
#include "sync/PasswordMismatchException.h"
#include "vault/VaultService.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using velnor::test::run;

namespace {

// status stays -1 when the tool did not finish in time or did not exit normally.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the tool at the path given by VELNOR_VAULT_TOOL and waits up to 60 seconds. On timeout
// the result is the default one, with empty output.
ToolRun runTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral(VELNOR_VAULT_TOOL), arguments);
    if (!tool.waitForFinished(60'000))
        return {};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAllStandardOutput(), tool.readAllStandardError()};
}

class VaultToolTest : public testing::Test {
protected:
    // Writes into the test's temporary folder and returns the path. A failed open is recorded as a
    // test failure, but the path is still returned.
    QString write(const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A vault file with one host, made with that master password.
    QString vaultFile(const char* name, const QString& password, const char* hostId) {
        // The vault is built in a throwaway folder and its file bytes are copied under name into
        // the test folder, so the file outlives that folder.
        QTemporaryDir folder;
        velnor::VaultService vault(folder.path());
        vault.createVault(password);
        vault.addHost(Json{{"id", hostId}, {"name", hostId}, {"updatedAt", 1}});
        return write(name, read(vault.getVaultFile()));
    }
    // Copies the file to where a fresh service expects its vault, unlocks it, and returns its
    // hosts, or null JSON when no document is open.
    static Json hostsOf(const QString& file, const QString& password) {
        QTemporaryDir folder;
        velnor::VaultService vault(folder.path());
        QFile::copy(file, vault.getVaultFile());
        EXPECT_TRUE(vault.unlockVault(password));
        return vault.document() ? vault.document()->json()["hosts"] : Json();
    }

    QTemporaryDir dir;
};

TEST_F(VaultToolTest, MergePrintsTheMergedDocumentOrFails) {
    const QString local =
        write("local.json", R"({"hosts":[{"id":"a","updatedAt":1}],"settings":{}})");
    const QString cloud = write("cloud.json", R"({"hosts":[{"id":"a","updatedAt":2},{"id":"b"}]})");
    // Local a at 1 loses to cloud a at 2, b is appended, local settings stay, and the missing
    // deletion records and lists are added. The tool prints the result followed by a newline and
    // exits with 0.
    ToolRun merged = runTool({QStringLiteral("merge"), local, cloud});
    EXPECT_EQ(merged.status, 0) << merged.err.toStdString();
    EXPECT_EQ(merged.out, R"({"hosts":[{"id":"a","updatedAt":2},{"id":"b"}],"settings":{},)"
                          R"("deletedIds":{"sshKeys":[],"hosts":[],"snips":[]},"sshKeys":[],)"
                          R"("savedSnips":[]})"
                          "\n");

    const QString broken = write("broken.json", R"({"hosts":[{"name":"no id"}]})");
    // A record without an id fails the merge: exit status 1, nothing on standard output, and the
    // reason on standard error.
    ToolRun failed = runTool({QStringLiteral("merge"), broken, cloud});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_TRUE(failed.err.contains("has no text id")) << failed.err.toStdString();
}

TEST_F(VaultToolTest, SyncMergesThroughTheServiceAndLeavesAMismatchedFileAlone) {
    QString whyNot;
    auto server = velnor::test::AccountdProcess::start(900, &whyNot);
    // Skips the test with the given reason when the account server cannot be started.
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    velnor::MemoryCredentialStore store;
    velnor::DeviceInfoService deviceInfo(QStringLiteral("1.0.0"));
    velnor::AuthService auth(server->url(), store, deviceInfo);
    const QString email = QStringLiteral("tool@example.org");
    run(auth.signup(email, QStringLiteral("Tool-Pass-1")));
    run(auth.verifyEmail(email, server->latestCode(email)));
    // The token and password files end in a newline, as a script would write them.
    const QString token = write("token", run(auth.getAccessToken())->toUtf8() + "\n");

    const QString password = QStringLiteral("shared master password");
    const QString passwordFile = write("pw", password.toUtf8() + "\n");
    const QString otherPasswordFile = write("other-pw", "another master password\n");
    auto sync = [&](const QString& file, const QString& pw, const QString& url) {
        return runTool({QStringLiteral("sync"), file, QStringLiteral("--password-file"), pw,
                        QStringLiteral("--server"), url, QStringLiteral("--access-token-file"),
                        token});
    };
    const QString url = server->url().toString();

    const QString first = vaultFile("first.vault", password, "h1");
    // No cloud copy exists yet, so this sync uploads the first vault.
    ToolRun uploaded = sync(first, passwordFile, url);
    ASSERT_EQ(uploaded.status, 0) << uploaded.err.toStdString();

    const QString stranger =
        vaultFile("stranger.vault", QStringLiteral("another master password"), "h9");
    const QByteArray strangerBefore = read(stranger);
    // A vault under another master password is refused with exit status 3 and exactly the mismatch
    // message, and its file is left byte for byte.
    ToolRun refused = sync(stranger, otherPasswordFile, url);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(QString::fromUtf8(refused.err).trimmed(),
              velnor::PasswordMismatchException().message());
    EXPECT_EQ(read(stranger), strangerBefore);

    const QString second = vaultFile("second.vault", password, "h2");
    const QByteArray secondBefore = read(second);
    // Port 1 on loopback is expected to be unreachable, so the download fails with exit status 1
    // and the file stays as it was.
    ToolRun unreachable = sync(second, passwordFile, QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_TRUE(unreachable.err.contains("Download failed")) << unreachable.err.toStdString();
    EXPECT_EQ(read(second), secondBefore);

    ToolRun merged = sync(second, passwordFile, url);
    ASSERT_EQ(merged.status, 0) << merged.err.toStdString();
    // h2 is the local record and h1 is cloud-only, so h1 comes after it. Their equal updatedAt
    // values are never compared because the ids differ.
    EXPECT_EQ(hostsOf(second, password).dump(),
              R"([{"id":"h2","name":"h2","updatedAt":1},{"id":"h1","name":"h1","updatedAt":1}])");
}

} // namespace
