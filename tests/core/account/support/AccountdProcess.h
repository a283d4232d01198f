#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace velnor::test {

// The real velnor-accountd on loopback with a throw-away SQLite database and a
// mail folder, so tests can read the codes it sends. The binary comes from the
// VELNOR_ACCOUNTD environment variable, which the build sets for these tests.
class AccountdProcess {
public:
    // Null (with `whyNot` set) when the binary is not there or will not start.
    static std::unique_ptr<AccountdProcess> start(int accessTokenTtlSeconds, QString* whyNot);
    ~AccountdProcess();

    const QUrl& url() const noexcept { return m_url; }
    // The code of the newest mail to `email`; empty when there is none.
    QString latestCode(const QString& email) const;

private:
    AccountdProcess() = default;

    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_url;
};

} // namespace velnor::test
