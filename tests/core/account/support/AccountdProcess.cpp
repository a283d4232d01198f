#include "AccountdProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace velnor::test {

std::unique_ptr<AccountdProcess> AccountdProcess::start(int accessTokenTtlSeconds,
                                                        QString* whyNot) {
    const QString binary = qEnvironmentVariable("VELNOR_ACCOUNTD");
    if (binary.isEmpty() || !QFile::exists(binary)) {
        *whyNot = QStringLiteral("velnor-accountd is not built (VELNOR_ACCOUNTD unset)");
        return nullptr;
    }
    std::unique_ptr<AccountdProcess> server(new AccountdProcess);
    const QString root = server->m_dir.path();
    QDir(root).mkpath(QStringLiteral("mail"));
    server->m_process.setProgram(binary);
    server->m_process.setArguments({
        QStringLiteral("--listen"),
        QStringLiteral("127.0.0.1:0"),
        QStringLiteral("--database"),
        QStringLiteral("sqlite:") + root + QStringLiteral("/db.sqlite"),
        QStringLiteral("--mail"),
        QStringLiteral("dir:") + root + QStringLiteral("/mail"),
        QStringLiteral("--jwt-secret-file"),
        root + QStringLiteral("/jwt.secret"),
        QStringLiteral("--access-token-ttl"),
        QString::number(accessTokenTtlSeconds),
        // Tests sign in far more often than a person would.
        QStringLiteral("--auth-burst"),
        QStringLiteral("100000"),
        QStringLiteral("--auth-per-minute"),
        QStringLiteral("100000"),
        QStringLiteral("--codes-per-hour"),
        QStringLiteral("100000"),
    });
    server->m_process.setProcessChannelMode(QProcess::MergedChannels);
    server->m_process.start();
    if (!server->m_process.waitForStarted(10'000)) {
        *whyNot = QStringLiteral("velnor-accountd did not start");
        return nullptr;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QByteArray output;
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
    m_process.terminate();
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

QString AccountdProcess::latestCode(const QString& email) const {
    QDir mail(m_dir.path() + QStringLiteral("/mail"));
    // File names begin with the sending time, so name order is sending order.
    const QStringList files = mail.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        QFile file(mail.filePath(*it));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto message = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (message.is_object() && message.value("to", "") == email.toStdString() &&
            message.contains("code") && message["code"].is_string())
            return QString::fromStdString(message["code"].get<std::string>());
    }
    return {};
}

} // namespace velnor::test
