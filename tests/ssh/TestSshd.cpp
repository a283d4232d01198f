/*
 * Starts a private OpenSSH server for tests on a loopback port, with its config, host key and
 * authorized_keys in the object's temporary folder. The first start() picks the port, opens the
 * folder up, makes sure the shared test account and its password exist, and forces a new host key.
 * Every start() then rewrites the config, launches sshd in the foreground and polls the port until
 * it accepts connections. stop(), which start() and the destructor both call first, ends the
 * running sshd. makeAuthorisedKey() appends to the authorized_keys file the config names, so keys
 * it adds count for later logins.
 */
#include "TestSshd.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velnor::test {

namespace {

const QString kUser = QStringLiteral("velnortest");

// Waits up to 60 s; a timeout, a crash or a nonzero exit throws with the command line and its
// stderr. Input is written and the channel closed so the program sees end of input, as chpasswd
// needs.
void run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + " " + args.join(' ') + ": " +
                                  QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
}

// Listening on port 0 lets the kernel pick a free port; the probe closes when it leaves scope, so
// sshd can bind that port.
int freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Test processes run side by side and all log in as the one test account, so
// they must agree on its password: the first process after boot draws it at
// random and keeps it in a root-only file under /run; the others read it.
// A lock makes the check-and-create atomic across processes.
QString sharedAccountPassword() {
    const QString folder = QStringLiteral("/run/velnor-test-sshd");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray lockPath = (folder + QStringLiteral("/lock")).toLocal8Bit();
    // O_CLOEXEC keeps the lock descriptor out of the useradd and chpasswd children; LOCK_EX blocks
    // until any other process holding the lock releases it.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the test account's password file");
    // Closing the descriptor on every return or throw below also releases the flock.
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};

    QFile stored(folder + QStringLiteral("/password"));
    // A stored file means an earlier process already set the password, so it is returned
    // unchanged.
    if (stored.open(QIODevice::ReadOnly))
        return QString::fromUtf8(stored.readAll());

    // id exits nonzero only when the account is missing, and only then is it created.
    QProcess id;
    id.start(QStringLiteral("id"), {kUser});
    id.waitForFinished();
    if (id.exitCode() != 0)
        run(QStringLiteral("useradd"), {"--create-home", kUser});
    // bash, for a line editor that understands the key sequences tests send.
    run(QStringLiteral("usermod"), {"--shell", "/bin/bash", kUser});
    // 64 random bits written in base 36 after a fixed prefix.
    const QString password =
        QStringLiteral("pw-%1").arg(QRandomGenerator::system()->generate64(), 0, 36);
    run(QStringLiteral("chpasswd"), {}, (kUser + ':' + password + '\n').toUtf8());
    if (!stored.open(QIODevice::WriteOnly) || stored.write(password.toUtf8()) < 0)
        throw std::runtime_error("cannot store the test account's password");
    stored.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return password;
}

} // namespace

// An empty result means sshd can run; the fixture skips each test on any other text.
QString TestSshd::whyNotRunnable() {
    if (::geteuid() != 0)
        return QStringLiteral("the sshd tests need root (to run sshd and own a test account)");
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        return QStringLiteral("OpenSSH server is not installed");
    return {};
}

TestSshd::TestSshd() = default;

TestSshd::~TestSshd() {
    stop();
}

QString TestSshd::user() const {
    return kUser;
}

void TestSshd::writeConfig() {
    QFile config(m_dir.filePath(QStringLiteral("sshd_config")));
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QString d = m_dir.path();
    // %1 is the port and %2 the temporary folder; StrictModes no lets sshd accept an
    // authorized_keys file that the test account does not own.
    config.write(QStringLiteral("Port %1\n"
                                "ListenAddress 127.0.0.1\n"
                                "HostKey %2/host_key\n"
                                "PidFile %2/sshd.pid\n"
                                "AuthorizedKeysFile %2/authorized_keys\n"
                                "UsePAM no\n"
                                "PermitRootLogin yes\n"
                                "PasswordAuthentication yes\n"
                                "KbdInteractiveAuthentication no\n"
                                "PubkeyAuthentication yes\n"
                                "StrictModes no\n"
                                "PrintMotd no\n"
                                "PrintLastLog no\n"
                                "UseDNS no\n"
                                "LogLevel ERROR\n")
                     .arg(m_port)
                     .arg(d)
                     .toUtf8());
}

void TestSshd::start(bool newHostKey) {
    stop();
    // A zero port marks the first start; later starts reuse the port, folder and password, and
    // keep the host key unless asked.
    if (m_port == 0) {
        m_port = freeLoopbackPort();
        // Other users may read and traverse the folder, so authorized_keys is reachable for the
        // test account and not only for root.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup);
        QFile keys(m_dir.filePath(QStringLiteral("authorized_keys")));
        keys.open(QIODevice::WriteOnly);
        keys.close();
        keys.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                            QFile::ReadGroup);

        m_password = sharedAccountPassword();
        // sshd will not start without its privilege-separation folder.
        QDir().mkpath(QStringLiteral("/run/sshd"));
        newHostKey = true;
    }
    if (newHostKey) {
        // Both halves are removed first so ssh-keygen never finds a file it would ask to
        // overwrite.
        QFile::remove(m_dir.filePath(QStringLiteral("host_key")));
        QFile::remove(m_dir.filePath(QStringLiteral("host_key.pub")));
        run(QStringLiteral("ssh-keygen"),
            {"-q", "-t", "ed25519", "-N", "", "-f", m_dir.filePath(QStringLiteral("host_key"))});
    }
    writeConfig();

    m_sshd = std::make_unique<QProcess>();
    // With -e sshd logs to stderr, which goes straight to the test's stderr; -D keeps it in the
    // foreground so QProcess owns it.
    m_sshd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sshd->start(QStringLiteral("/usr/sbin/sshd"),
                  {"-D", "-e", "-f", m_dir.filePath(QStringLiteral("sshd_config"))});
    if (!m_sshd->waitForStarted())
        throw std::runtime_error("sshd did not start");
    // At most 100 attempts of a 100 ms connect plus a 50 ms sleep, about 15 s in all.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(100))
            return;
        QThread::msleep(50);
    }
    throw std::runtime_error("sshd is not accepting connections");
}

void TestSshd::stop() {
    if (!m_sshd)
        return;
    // terminate() sends SIGTERM; the process gets up to 5 s before the QProcess is destroyed.
    m_sshd->terminate();
    m_sshd->waitForFinished(5000);
    m_sshd.reset();
}

QString TestSshd::makeAuthorisedKey(const QString& type, const QString& passphrase,
                                    const QString& format) {
    // The counter gives each pair its own file: user_key_1, user_key_2 and so on.
    const QString path = m_dir.filePath(QStringLiteral("user_key_%1").arg(++m_keyCounter));
    QStringList args = {"-q", "-t", type, "-N", passphrase, "-m", format, "-f", path};
    if (type == "rsa")
        args << "-b"
             << "2048";
    run(QStringLiteral("ssh-keygen"), args);
    QFile pub(path + ".pub");
    pub.open(QIODevice::ReadOnly);
    QFile keys(m_dir.filePath(QStringLiteral("authorized_keys")));
    // Append keeps earlier keys authorised.
    keys.open(QIODevice::Append);
    keys.write(pub.readAll());
    QFile priv(path);
    priv.open(QIODevice::ReadOnly);
    return QString::fromUtf8(priv.readAll());
}

} // namespace velnor::test
