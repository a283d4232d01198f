/*
 * Starts the account service binary as a child process on a free loopback port, learns its URL
 * from the line it prints on startup, and stops it on destruction. All its files live in a
 * temporary directory the object owns, so the database, secret and mail folder never outlive one
 * test. latestCodeIn polls the mail folder the service writes to, newest file first, until a mail
 * for the given address turns up or ten seconds pass.
 */
#include "AccountdProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <nlohmann/json.hpp>

namespace velnor::test {

std::unique_ptr<AccountdProcess> AccountdProcess::start(int accessTokenTtlSeconds,
                                                        QString* whyNot) {
    // The path is fixed at build time; if it is empty or missing, the service was not built and
    // callers get null with the reason.
    const QString binary = QStringLiteral(VELNOR_ACCOUNTD_PATH);
    if (binary.isEmpty() || !QFile::exists(binary)) {
        *whyNot = QStringLiteral("velnor-accountd is not built");
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. If a later step returns null,
    // this pointer is dropped and the destructor stops a process that did start.
    std::unique_ptr<AccountdProcess> server(new AccountdProcess);
    const QDir root(server->m_dir.path());
    // The mail folder must exist before the service writes codes into it.
    root.mkpath(QStringLiteral("mail"));
    server->m_process.setProgram(binary);
    server->m_process.setArguments({
        QStringLiteral("--listen"),
        QStringLiteral("127.0.0.1:0"),
        QStringLiteral("--database"),
        QStringLiteral("sqlite:") + root.filePath(QStringLiteral("accounts.sqlite")),
        QStringLiteral("--mail"),
        QStringLiteral("dir:") + server->mailFolder(),
        QStringLiteral("--jwt-secret-file"),
        root.filePath(QStringLiteral("jwt-secret")),
        QStringLiteral("--access-token-ttl"),
        QString::number(accessTokenTtlSeconds),
        QStringLiteral("--auth-burst"),
        QStringLiteral("100000"),
        QStringLiteral("--auth-per-minute"),
        QStringLiteral("100000"),
        QStringLiteral("--codes-per-hour"),
        QStringLiteral("100000"),
    });
    // Merged channels let the startup line be found whether it goes to stdout or stderr.
    server->m_process.setProcessChannelMode(QProcess::MergedChannels);
    server->m_process.start();
    if (!server->m_process.waitForStarted(10'000)) {
        *whyNot =
            QStringLiteral("velnor-accountd did not start: ") + server->m_process.errorString();
        return nullptr;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QByteArray output;
    // Output may arrive in pieces, so the whole buffer is matched again after each read. Ten
    // seconds of silence or the process exiting ends the wait with the output so far as the
    // reason.
    while (server->m_process.waitForReadyRead(10'000)) {
        output += server->m_process.readAll();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            server->m_url = QUrl(match.captured(1));
            return server;
        }
    }
    *whyNot =
        QStringLiteral("velnor-accountd did not report its address: ") + QString::fromUtf8(output);
    return nullptr;
}

AccountdProcess::~AccountdProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks for a clean exit first; only a process still running after ten seconds is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(10'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

QString AccountdProcess::latestCodeIn(const QString& mailFolder, const QString& email,
                                      const QString& purpose) {
    QDeadlineTimer deadline(10'000);
    do {
        const QDir folder(mailFolder);
        // File names begin with the sending time, so name order is sending order.
        const QStringList files =
            folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // Reverse name order visits the newest mail first, so the first match is the latest code.
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QFile file(folder.filePath(*it));
            // A file that cannot be opened, or is half written and fails to parse, is skipped here
            // and looked at again on the next pass.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const auto mail = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
            if (mail.is_object() && mail.value("to", "") == email.toStdString() &&
                (purpose.isEmpty() || mail.value("purpose", "") == purpose.toStdString()) &&
                mail.contains("code") && mail["code"].is_string())
                return QString::fromStdString(mail["code"].get<std::string>());
        }
        // Polls every 50 ms; the do-while guarantees at least one full scan of the folder.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

} // namespace velnor::test
