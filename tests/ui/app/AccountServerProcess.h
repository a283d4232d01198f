#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace velnor::test {

// A real velnor-accountd on loopback for one test: SQLite in a temporary folder,
// mailed codes written as JSON files that the test reads back, rate limits
// raised so a test may sign in as often as it needs. Stopped when destroyed.
class AccountServerProcess {
public:
    AccountServerProcess();
    ~AccountServerProcess();
    AccountServerProcess(const AccountServerProcess&) = delete;
    AccountServerProcess& operator=(const AccountServerProcess&) = delete;

    // Empty when the server did not start; errorText() says why.
    const QUrl& url() const { return m_url; }
    const QString& errorText() const { return m_error; }
    QString mailFolder() const { return m_folder.filePath(QStringLiteral("mail")); }

    // The code of the latest mail of that purpose ("verify", "reset") to the
    // address, waiting a few seconds for it; empty when none came.
    QString latestCode(const QString& email, const QString& purpose) const {
        return latestCodeIn(mailFolder(), email, purpose);
    }
    // The same, for a mail folder given by path.
    static QString latestCodeIn(const QString& mailFolder, const QString& email,
                                const QString& purpose);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QUrl m_url;
    QString m_error;
};

} // namespace velnor::test
