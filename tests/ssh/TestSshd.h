#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace velnor::test {

// A real OpenSSH sshd on a loopback port, with its own host key, config and
// authorized_keys in a temporary folder; the machine's sshd setup is not used.
// Password logins need a local account with a known password, so the first
// start makes the account `velnortest` and gives it a password drawn at random,
// shared by every test process until the machine restarts. Needs root (as in
// CI); whyNotRunnable() says what is missing.
class TestSshd {
public:
    static QString whyNotRunnable();

    TestSshd();
    ~TestSshd();

    // Starts (or restarts) sshd; a new host key replaces the old one when asked.
    void start(bool newHostKey = false);
    void stop();

    int port() const { return m_port; }
    QString user() const;
    QString password() const { return m_password; }
    QString folder() const { return m_dir.path(); }

    // Makes a key pair with ssh-keygen, authorises its public half and returns
    // the private key text. `format` is "PEM" (PKCS#1 / SEC1) or "RFC4716"
    // (the OpenSSH format).
    QString makeAuthorisedKey(const QString& type, const QString& passphrase,
                              const QString& format);

private:
    void writeConfig();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_sshd;
    int m_port = 0;
    QString m_password;
    int m_keyCounter = 0;
};

} // namespace velnor::test
