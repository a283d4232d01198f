#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace velnor::test {

// The real velnor-accountd on loopback with a throw-away SQLite database, rate
// limits raised (tests sign in far more often than a person would) and a mail
// folder, so tests can read the codes it sends. Stopped when destroyed.
class AccountdProcess {
public:
    // Null (with `whyNot` set) when the service was not built or will not start.
    static std::unique_ptr<AccountdProcess> start(int accessTokenTtlSeconds, QString* whyNot);
    ~AccountdProcess();

    const QUrl& url() const noexcept { return m_url; }
    QString mailFolder() const { return m_dir.filePath(QStringLiteral("mail")); }

    // The code of the newest mail to `email` (of that purpose, "verify" or
    // "reset", when one is given), waiting a few seconds for it; empty when none came.
    QString latestCode(const QString& email, const QString& purpose = {}) const {
        return latestCodeIn(mailFolder(), email, purpose);
    }
    // The same, for a mail folder given by path.
    static QString latestCodeIn(const QString& mailFolder, const QString& email,
                                const QString& purpose = {});

private:
    AccountdProcess() = default;

    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_url;
};

} // namespace velnor::test
