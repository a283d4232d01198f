/*
 * Tests TerminalPageController through its screen model and status text. page() builds one
 * controller per host record, wired to the fixture's vault, a known_hosts file in the temporary
 * folder and a 1 ms animation step. The failure cases target a port that was just closed. The
 * lifetime tests use local QTcpServers to see whether a connection was made or dropped. The
 * sshd-backed tests log in by password and by a vault key, then drive snips, key-bar keys and the
 * Ctrl and Alt latches. Screen text is usually read from just after the line that ends the connect
 * animation.
 */
#include "SshdFixture.h"
#include "TerminalPageController.h"
#include "vault/VaultService.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace velnor {
namespace {

// Only the target, port and auth method vary; the name "Test box" reappears in the welcome line
// checked later.
QVariantMap hostRecord(const QString& hostname, int port, const QString& authMethod) {
    return {{"id", "1"},
            {"name", "Test box"},
            {"hostname", hostname},
            {"port", port},
            {"username", "velnortest"},
            {"label", "All"},
            {"authMethod", authMethod}};
}

// The screen lines after the four ticked animation lines.
QStringList linesAfterAnimation(TerminalModel& model) {
    QStringList lines = model.screenLines();
    const qsizetype last = lines.indexOf(QStringLiteral("✓ Opening session..."));
    // When the animation's last line is absent (indexOf gives -1), the whole screen is returned so
    // a failure message still shows everything.
    return last < 0 ? lines : lines.mid(last + 1);
}

class TerminalPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The vault lives in a "vault" subfolder so that known_hosts can sit beside it in the same
        // temporary folder.
        vault = std::make_unique<VaultService>(folder.filePath("vault"));
        vault->createVault(QStringLiteral("master"));
    }
    // Every setting is applied here, before the test calls start().
    std::unique_ptr<TerminalPageController> page(const QVariantMap& host) {
        auto controller = std::make_unique<TerminalPageController>();
        controller->setHost(host);
        controller->setVaultService(vault.get());
        // Host keys accepted during a test are recorded in this file inside the temporary folder.
        controller->setKnownHostsPath(folder.filePath("known_hosts"));
        controller->setAnimationStepMs(1);
        return controller;
    }

    QTemporaryDir folder;
    std::unique_ptr<VaultService> vault;
};

TEST_F(TerminalPageTest, FailedAttemptsShowTheirLineAfterTheAnimation) {
    // Listening on port 0 picks a free port; the server is destroyed at the end of the block, so
    // connecting to that port is then refused.
    int closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QVariantMap noKeyId = hostRecord("127.0.0.1", closedPort, "ssh_key");
    QVariantMap missingKey = hostRecord("127.0.0.1", closedPort, "ssh_key_passphrase");
    // The vault is fresh and holds no keys, so no key can match this id.
    missingKey["sshKeyId"] = "1700000000000";

    struct Case {
        QVariantMap host;
        QString line;
    };
    // The first three cases fail before any network use (unknown auth method, no key id, key not
    // in the vault); only the password case reaches the closed port.
    const std::vector<Case> cases = {
        {hostRecord("127.0.0.1", closedPort, "telnet"),
         "Connection failed: Exception: Failed to create SSH client"},
        {noKeyId, "Connection failed: Exception: SSH key ID not found in host configuration"},
        {missingKey, "Connection failed: Exception: SSH key not found in vault"},
        {hostRecord("127.0.0.1", closedPort, "password"),
         QStringLiteral("Connection failed: Connection to 127.0.0.1 port %1 failed: Connection "
                        "refused")
             .arg(closedPort)},
    };
    for (const Case& c : cases) {
        // Labels any failure with the line expected for that case.
        SCOPED_TRACE(c.line.toStdString());
        auto controller = page(c.host);
        EXPECT_EQ(controller->statusText(), "Connecting...");
        controller->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isConnecting(); }, 10000));
        EXPECT_EQ(controller->statusText(), "Disconnected");
        // Expected layout after the animation: a blank line, the failure, a blank line, then the
        // hint.
        EXPECT_EQ(linesAfterAnimation(controller->model()).mid(0, 4),
                  QStringList({"", c.line, "", "Press the X button to go back."}));
    }
}

// With a 100 ms step the animation is still running at 300 ms, when the controller is destroyed.
// No connection may reach the server afterwards.
TEST_F(TerminalPageTest, LeavingDuringTheAnimationNeverConnects) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    auto controller = page(hostRecord("127.0.0.1", server.serverPort(), "password"));
    controller->setAnimationStepMs(100);
    controller->start();
    QTest::qWait(300);
    controller.reset();
    QTest::qWait(3500); // past the end the animation would have had
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(TerminalPageTest, LeavingWhileConnectingClosesTheConnection) {
    // The TCP connection is accepted but the SSH handshake never finishes, so the controller stays
    // in its connecting state.
    QTcpServer silent; // accepts, never sends an SSH banner
    silent.listen(QHostAddress::LocalHost, 0);
    auto controller = page(hostRecord("127.0.0.1", silent.serverPort(), "password"));
    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 10000));
    QTcpSocket* peer = silent.nextPendingConnection();
    // A snapshot of the screen taken before close(), to prove that nothing is written afterwards.
    const QStringList before = controller->model().screenLines();
    // close() must drop the socket, which the peer sees as UnconnectedState.
    controller->close();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(controller->model().screenLines(), before); // nothing written after leaving
    // The status is expected to stay at "Connecting..." instead of switching to "Disconnected"
    // after a user-initiated close.
    EXPECT_EQ(controller->statusText(), "Connecting...");
}

// WithTestSshd wraps the fixture with a test SSH server reached through sshd, whose port and
// password the tests use.
class TerminalPageWithSshdTest : public test::WithTestSshd<TerminalPageTest> {
protected:
    // Joining rows with '\n' lets a search text that starts with "\n" match only at the start of a
    // row.
    static bool screenContains(TerminalModel& model, const QString& text) {
        return model.screenLines().join('\n').contains(text);
    }
};

TEST_F(TerminalPageWithSshdTest, SessionPipesKeysSnipsAndLatchesUntilTheShellEnds) {
    QVariantMap host = hostRecord("127.0.0.1", sshd->port(), "password");
    host["password"] = sshd->password();
    auto controller = page(host);
    controller->start();

    // Before the shell is open, keys and snips go nowhere.
    controller->handleSnipInsert("echo too-early");
    // Both this Enter and the snip above arrive before the shell is open and must be dropped; the
    // check at "too-early" below confirms it.
    controller->handleVirtualKey("\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected(); }, 20000))
        << controller->model().screenLines().join('\n').toStdString();
    EXPECT_EQ(controller->statusText(), "Connected");
    const QStringList after = linesAfterAnimation(controller->model());
    // known_hosts starts empty, so the first line after the animation reports the host key being
    // added.
    EXPECT_TRUE(after.value(0).startsWith("Permanently added [127.0.0.1]:"))
        << after.value(0).toStdString();
    const qsizetype fingerprint =
        after.indexOf(QRegularExpression("Host key fingerprint: SHA256:.*"));
    // The fingerprint must come after the "Permanently added" line, so its index must be above 0.
    ASSERT_GT(fingerprint, 0);
    EXPECT_EQ(after.mid(fingerprint + 1, 3),
              QStringList({"", "Connection established.", "Welcome to Test box"}));

    // A snip is typed without a line end; Enter from the keyboard runs it.
    controller->handleSnipInsert("echo snip-$((2+3)) tail-word");
    controller->model().sendText("\r");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screenContains(controller->model(), "\nsnip-5 tail-word"); }, 10000));
    EXPECT_FALSE(screenContains(controller->model(), "too-early"));

    // Alt latched: a key bar key goes out with one ESC in front (the shell's
    // line editor reads ESC . as "insert the last word"), and typed Ctrl+D ends it.
    controller->model().sendText("echo alt-");
    controller->setAltActive(true);
    controller->handleVirtualKey(".");
    controller->setAltActive(false);
    controller->model().sendText("\r");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screenContains(controller->model(), "\nalt-tail-word"); }, 10000))
        << controller->model().screenLines().join('\n').toStdString();

    // With Ctrl latched, the typed "d" goes out as Ctrl+D, which ends the shell at an empty
    // prompt.
    controller->setCtrlActive(true);
    controller->model().sendText("d");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isConnected(); }, 10000));
    EXPECT_EQ(controller->statusText(), "Disconnected");
    const QStringList lines = controller->model().screenLines();
    // closed must be above 1 so that lines[closed - 1] exists; that line must be blank.
    const qsizetype closed = lines.lastIndexOf("Connection closed.");
    ASSERT_GT(closed, 1);
    EXPECT_EQ(lines[closed - 1], "");
    controller->model().sendText("ignored\r"); // dropped, and nothing breaks
}

TEST_F(TerminalPageWithSshdTest, KeyFromTheVaultLogsInAndTheRemoteSeesTheFixedSize) {
    const QString passphrase = QStringLiteral("key pass");
    // A key from the test server, protected by the passphrase, is stored in the vault with the
    // same passphrase.
    nlohmann::ordered_json key = {
        {"title", "test key"},
        {"keyType", "Ed25519"},
        {"privateKey", sshd->makeAuthorisedKey("ed25519", passphrase, "RFC4716").toStdString()},
        {"passphrase", passphrase.toStdString()}};
    // addSshKey returns the id that the host record refers to through sshKeyId.
    const QString keyId = vault->addSshKey(key);
    QVariantMap host = hostRecord("127.0.0.1", sshd->port(), "ssh_key_passphrase");
    host["sshKeyId"] = keyId;
    auto controller = page(host);
    controller->model().resize(40, 120); // the view's size never reaches the remote
    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected(); }, 20000))
        << controller->model().screenLines().join('\n').toStdString();
    // stty size prints "rows columns"; "24 80" means the remote got a fixed 24x80 even though the
    // model is 40x120.
    controller->model().sendText("stty size\r");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screenContains(controller->model(), "\n24 80"); }, 10000));
}

} // namespace
} // namespace velnor
