/*
 * Drives SshSession against a test sshd from the WithTestSshd fixture and against bare TCP
 * servers, covering password and key logins, host-key recording, the failure texts, and how output
 * is delivered. Each test builds SshConnectionSettings from settings(), adds a credential, starts
 * a session and waits for established or failed through a Recorder wired to the session's signals.
 * QTest::qWaitFor processes Qt events while it polls, so queued signals can reach the Recorder
 * during the wait. runInShell feeds a shell one line that ends in exit, while runCommand runs a
 * single command without a pseudo-terminal. main creates the QCoreApplication that these waits and
 * sockets rely on before any test runs.
 */
#include "ssh/SshSession.h"

#include "SshdFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace velnor {
namespace {

// Records what a session reports, so tests read as plain sequences.
struct Recorder {
    // Each signal only sets a flag or appends, so a test can read the whole history once its wait
    // returns.
    explicit Recorder(SshSession& session) {
        QObject::connect(&session, &SshSession::hostKeyRecorded,
                         [this](const QString& t) { notices << t; });
        QObject::connect(&session, &SshSession::established, [this] { established = true; });
        QObject::connect(&session, &SshSession::failed, [this](const QString& t) {
            failure = t;
            failed = true;
        });
        QObject::connect(&session, &SshSession::outputReceived,
                         [this](const QByteArray& b) { output += b; });
        QObject::connect(&session, &SshSession::closed, [this] { closed = true; });
    }
    // Returns false if neither outcome arrives within 20 s; callers assert or expect on the
    // result.
    bool waitForOutcome() {
        return QTest::qWaitFor([this] { return established || failed; }, 20000);
    }

    QStringList notices;
    bool established = false;
    bool failed = false;
    bool closed = false;
    QString failure;
    QByteArray output;
};

class SshSessionTest : public test::WithTestSshd<> {
protected:
    // The known-hosts file lies in a subdirectory of a fresh temporary directory that nothing here
    // creates beforehand, so the session itself has to make it when it records a key.
    SshConnectionSettings settings() const {
        SshConnectionSettings s;
        s.host = QStringLiteral("127.0.0.1");
        // Only host, port, user and known-hosts path are set; each test adds the credential it is
        // testing.
        s.port = sshd->port();
        s.username = sshd->user();
        s.knownHostsPath = knownHosts.filePath(QStringLiteral("velnor/known_hosts"));
        return s;
    }

    // Logs in, runs one command line in the shell, exits it and returns the output.
    QByteArray runInShell(SshConnectionSettings s, const QByteArray& commands,
                          QString* failure = nullptr) {
        // The settings are a by-value parameter, so moving them leaves the caller's copy
        // untouched.
        SshSession session(std::move(s));
        Recorder r(session);
        session.start();
        EXPECT_TRUE(r.waitForOutcome());
        // On failure the reason is handed back and an empty array returned, so the caller's output
        // check fails with that reason in its message.
        if (!r.established) {
            if (failure)
                *failure = r.failure;
            return {};
        }
        // "\r" works as Enter on the terminal, and exit ends the shell, which should close the
        // session.
        session.write(commands + "; exit\r");
        EXPECT_TRUE(QTest::qWaitFor([&] { return r.closed; }, 20000)) << r.output.toStdString();
        EXPECT_FALSE(session.isEstablished());
        return r.output;
    }

    // A fixture member, so each test starts with a fresh directory and no recorded host keys.
    QTemporaryDir knownHosts;
};

TEST_F(SshSessionTest, PasswordLoginSeesAnXterm256ColourTerminalOf80By24) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    // TERM and the size reported by stty show what the terminal request asked for.
    const QByteArray output = runInShell(s, "echo \"[$TERM]\"; stty size");
    EXPECT_TRUE(output.contains("[xterm-256color]")) << output.toStdString();
    // stty prints rows then columns, and the terminal turns its "\n" into "\r\n".
    EXPECT_TRUE(output.contains("\r\n24 80\r\n")) << output.toStdString();
}

TEST_F(SshSessionTest, StandardErrorArrivesLikeStandardOutput) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    // The shell computes $((6*7)), and the terminal echo of the typed line shows only the
    // expression, so "42" can only come from running the command. The same holds for the other
    // arithmetic below.
    const QByteArray output = runInShell(s, "echo to-stderr-$((6*7)) >&2");
    EXPECT_TRUE(output.contains("to-stderr-42")) << output.toStdString();
}

TEST_F(SshSessionTest, EveryCommonKeyTypeAndFormatLogsIn) {
    struct Case {
        const char* type;
        const char* format;
        const char* passphrase;
    };
    // RSA and ECDSA are tried in PEM and RFC4716, ed25519 in RFC4716 only. An empty passphrase
    // means an unencrypted key.
    const Case cases[] = {
        {"rsa", "PEM", ""},         {"rsa", "PEM", "rsa pass"},        {"rsa", "RFC4716", ""},
        {"ecdsa", "PEM", ""},       {"ecdsa", "PEM", "ec pass"},       {"ecdsa", "RFC4716", "x"},
        {"ed25519", "RFC4716", ""}, {"ed25519", "RFC4716", "ed pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.format + " passphrase '" + c.passphrase + "'");
        SshConnectionSettings s = settings();
        s.privateKey = sshd->makeAuthorisedKey(c.type, c.passphrase, c.format);
        s.passphrase = c.passphrase;
        QString failure;
        // The failure text is captured so that a refused login shows its reason.
        const QByteArray output = runInShell(s, "echo key-$((40+2))", &failure);
        EXPECT_TRUE(output.contains("key-42")) << failure.toStdString();
    }
}

TEST_F(SshSessionTest, RefusedLoginsReportWhy) {
    // An authorised key encrypted with the passphrase "right".
    const QString encrypted = sshd->makeAuthorisedKey("ed25519", "right", "RFC4716");
    // A fresh key with no passphrase that was never authorised on the sshd; it is read before the
    // temporary directory is removed at the end of the lambda.
    const QString unauthorised = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath("k");
        QProcess::execute("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path});
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }();

    struct Case {
        const char* name;
        std::function<void(SshConnectionSettings&)> configure;
        const char* expectedText;
    };
    // "no password stored" leaves the settings with no credential at all. The expected texts are
    // matched as substrings of the failure.
    const std::vector<Case> cases = {
        {"wrong password", [](auto& s) { s.password = QStringLiteral("not it"); }, "Access denied"},
        {"no password stored", [](auto&) {}, "Access denied"},
        {"key not authorised", [&](auto& s) { s.privateKey = unauthorised; }, "Access denied"},
        {"passphrase missing", [&](auto& s) { s.privateKey = encrypted; },
         "The private key is encrypted and no passphrase is stored for it"},
        {"passphrase wrong",
         [&](auto& s) {
             s.privateKey = encrypted;
             s.passphrase = QStringLiteral("wrong");
         },
         "Cannot decrypt the private key: wrong passphrase"},
        {"not a key", [](auto& s) { s.privateKey = QStringLiteral("hello"); },
         "Cannot read the private key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshConnectionSettings s = settings();
        c.configure(s);
        // Copied rather than moved, since each case builds its own settings anyway.
        SshSession session(s);
        Recorder r(session);
        session.start();
        ASSERT_TRUE(r.waitForOutcome());
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.failure.contains(QString::fromUtf8(c.expectedText)))
            << r.failure.toStdString();
    }
}

TEST_F(SshSessionTest, HostKeyIsRecordedOnFirstUseAndAChangedKeyIsRefused) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    {
        SshSession first(s);
        Recorder r(first);
        first.start();
        ASSERT_TRUE(r.waitForOutcome());
        ASSERT_TRUE(r.established) << r.failure.toStdString();
        // Exactly one notice on the first connection, carrying the key's SHA256 fingerprint.
        ASSERT_EQ(r.notices.size(), 1);
        EXPECT_TRUE(r.notices[0].contains("SHA256:")) << r.notices[0].toStdString();
    }
    QFile file(s.knownHostsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    file.close();
    // The entry uses the bracketed "[host]:port" form and the ed25519 key type.
    EXPECT_TRUE(recorded.startsWith(
        QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(sshd->port()).toUtf8()))
        << recorded.toStdString();

    {
        SshSession again(s);
        Recorder r(again);
        again.start();
        ASSERT_TRUE(r.waitForOutcome());
        EXPECT_TRUE(r.established);
        // Once the key is on record, a second connection gives no notice.
        EXPECT_TRUE(r.notices.isEmpty());
    }

    // The sshd comes back with a new host key on the same port.
    sshd->start(/*newHostKey=*/true);
    SshSession changed(s);
    Recorder r(changed);
    changed.start();
    ASSERT_TRUE(r.waitForOutcome());
    ASSERT_TRUE(r.failed);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("[127.0.0.1]:%1").arg(sshd->port())));
    // Both fingerprints appear in the failure, along with the host and the known-hosts path.
    EXPECT_EQ(r.failure.count(QStringLiteral("SHA256:")), 2) << r.failure.toStdString();
    EXPECT_TRUE(r.failure.contains(s.knownHostsPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is unchanged, so a changed key is never written over the recorded one.
    EXPECT_EQ(file.readAll(), recorded);
}

// A server of our own that accepts and then says nothing, or says garbage.
struct SilentServer {
    // Port 0 lets the system pick a free local port, which serverPort then reports.
    SilentServer() { server.listen(QHostAddress::LocalHost, 0); }
    // Returns nullptr if no client connects within 10 s.
    QTcpSocket* waitForClient() {
        if (!server.waitForNewConnection(10000))
            return nullptr;
        return server.nextPendingConnection();
    }
    QTcpServer server;
};

TEST_F(SshSessionTest, ClosingWhileTheHandshakeHangsLeavesNoConnectionBehind) {
    SilentServer silent;
    SshConnectionSettings s = settings();
    s.port = silent.server.serverPort();
    auto session = std::make_unique<SshSession>(s);
    Recorder r(*session);
    session->start();
    QTcpSocket* peer = silent.waitForClient();
    ASSERT_NE(peer, nullptr);
    QTest::qWait(100); // the worker is now waiting for the SSH banner

    // Destroying the session while its handshake waits must close the TCP connection.
    session.reset();
    // The peer socket must reach the unconnected state within 5 s.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // Tearing down is not reported as a failed attempt.
    EXPECT_FALSE(r.failed);
}

TEST_F(SshSessionTest, BrokenServersFailTheAttemptWithoutCrashing) {
    // An HTTP reply, 100 000 bytes of 0xff, a banner followed by zero bytes, and no reply at all;
    // in each case the server then disconnects.
    const QList<QByteArray> replies = {
        QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n"),
        QByteArray(100000, '\xff'),
        QByteArray("SSH-2.0-Broken\r\n") + QByteArray(5000, '\x00'),
        QByteArray(),
    };
    for (const QByteArray& reply : replies) {
        SilentServer server;
        SshConnectionSettings s = settings();
        s.port = server.server.serverPort();
        // A password is set so that the attempt has a credential to use.
        s.password = QStringLiteral("x");
        SshSession session(s);
        Recorder r(session);
        session.start();
        QTcpSocket* peer = server.waitForClient();
        ASSERT_NE(peer, nullptr);
        peer->write(reply);
        peer->flush();
        peer->waitForBytesWritten(1000);
        peer->disconnectFromHost();
        ASSERT_TRUE(r.waitForOutcome());
        EXPECT_TRUE(r.failed);
        // Each failure carries some text to show.
        EXPECT_FALSE(r.failure.isEmpty());
    }
}

TEST_F(SshSessionTest, UnreachablePortFailsWithTheSystemText) {
    int closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        // The probe closes when this scope ends, leaving a port where nothing listens.
        closedPort = probe.serverPort();
    }
    SshConnectionSettings s = settings();
    s.port = closedPort;
    SshSession session(s);
    Recorder r(session);
    session.start();
    ASSERT_TRUE(r.waitForOutcome());
    // The failure includes the system's own text for the refused connection.
    EXPECT_TRUE(r.failure.contains("Connection refused")) << r.failure.toStdString();
}

TEST_F(SshSessionTest, FloodOfOutputIsDeliveredInOrderAndCloseStopsIt) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    // tail keeps the last 20 bytes of seq's output, which the terminal turns into lines ending in
    // "\r\n".
    const QByteArray output = runInShell(s, "seq 1 200000 | tail -c 20; echo done-$((1+1))");
    EXPECT_TRUE(output.contains("199999\r\n200000\r\ndone-2")) << output.right(200).toStdString();

    SshSession flood(s);
    Recorder r(flood);
    flood.start();
    ASSERT_TRUE(r.waitForOutcome());
    // "\\0" reaches the shell as \0, so tr turns an endless stream of zero bytes into x
    // characters.
    flood.write("cat /dev/zero | tr '\\0' x\r");
    // Waits until more than 8 MiB of output has arrived before closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.output.size() > 8 * 1024 * 1024; }, 20000));
    flood.close(); // must return at once although the server keeps sending
    // An explicit close does not emit closed.
    EXPECT_FALSE(r.closed);
}

// Runs one command without a pseudo-terminal and returns all it printed.
QByteArray runCommand(SshConnectionSettings s, const QString& command, bool* closed) {
    // Setting command runs it without a pseudo-terminal instead of starting a shell.
    s.command = command;
    // Nothing but the session's own reading may bring the end of the output in:
    // a keep-alive waking the worker would hide output stuck in libssh's buffers.
    s.keepAliveSeconds = 3600;
    SshSession session(std::move(s));
    Recorder r(session);
    session.start();
    EXPECT_TRUE(r.waitForOutcome());
    EXPECT_TRUE(r.established) << r.failure.toStdString();
    *closed = QTest::qWaitFor([&] { return r.closed; }, 30000);
    return r.output;
}

TEST_F(SshSessionTest, CommandRunsWithoutAPseudoTerminalAndEndsTheSession) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    bool closed = false;
    // tty reports "not a tty", and the stderr line "e" arrives after the stdout lines.
    const QByteArray output = runCommand(s, "tty; printf 'a\\nb\\n'; echo e >&2", &closed);
    EXPECT_TRUE(closed);
    // No terminal means no line-end translation either: "\n" stays "\n".
    EXPECT_EQ(output.toStdString(), "not a tty\na\nb\ne\n");
}

TEST_F(SshSessionTest, CommandOutputLargerThanTheInFlightLimitArrivesWhole) {
    SshConnectionSettings s = settings();
    s.password = sshd->password();
    constexpr int kLines = 3000000; // about 23 MB, several times kMaxBytesInFlight
    QByteArray expected;
    // Built the same way seq prints its numbers, one per line ending in '\n'.
    for (int i = 1; i <= kLines; ++i)
        expected += QByteArray::number(i) + '\n';
    // Output stuck at the end of a transfer shows only now and then, so a few rounds.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        bool closed = false;
        const QByteArray output = runCommand(s, QStringLiteral("seq 1 %1").arg(kLines), &closed);
        EXPECT_TRUE(closed);
        // The sizes are compared first, and the bytes then through EXPECT_TRUE, so a mismatch does
        // not print two 23 MB arrays.
        ASSERT_EQ(output.size(), expected.size());
        EXPECT_TRUE(output == expected);
    }
}

} // namespace
} // namespace velnor

int main(int argc, char** argv) {
    // Created before the tests run, because the Qt sockets and QTest waits used above need an
    // application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
