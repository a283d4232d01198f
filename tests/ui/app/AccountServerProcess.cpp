/*
 * Runs a real velnor-accountd for tests and learns where it listens. The constructor starts the
 * binary on loopback port 0, with its database, secret and mail folder inside a temporary
 * directory. It then reads standard output until the server prints its address, leaving either
 * m_url or m_error set. The destructor stops the process, and latestCodeIn polls the mail folder
 * for the newest JSON mail matching an address and a purpose.
 */
#include "AccountServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <nlohmann/json.hpp>

#ifndef VELNOR_ACCOUNTD_PATH
#error "VELNOR_ACCOUNTD_PATH must name the velnor-accountd binary"
#endif

namespace velnor::test {

// m_folder is declared before m_process, so the temporary directory already exists when its paths
// are put into the arguments.
AccountServerProcess::AccountServerProcess() {
    m_process.setProgram(QStringLiteral(VELNOR_ACCOUNTD_PATH));
    m_process.setArguments({
        QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
        QStringLiteral("--database"), QStringLiteral("sqlite:") + m_folder.filePath("accounts.sqlite"),
        QStringLiteral("--jwt-secret-file"), m_folder.filePath(QStringLiteral("jwt-secret")),
        QStringLiteral("--mail"), QStringLiteral("dir:") + mailFolder(),
        QStringLiteral("--auth-burst"), QStringLiteral("10000"),
        QStringLiteral("--auth-per-minute"), QStringLiteral("10000"),
        QStringLiteral("--codes-per-hour"), QStringLiteral("10000"),
    });
    // Standard output is kept separate because the address line is matched there only. Standard
    // error is read only to build the error text.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("velnor-accountd did not start: ") + m_process.errorString();
        return;
    }
    // With port 0 the system picks the port, so the server's own line is the only way to learn the
    // URL.
    static const QRegularExpression listening(
        QStringLiteral(R"(velnor-accountd listening on (http://\S+))"));
    QByteArray output;
    QDeadlineTimer deadline(20'000);
    // Output is read in 200 ms slices for at most 20 s and stops early if the server exits. It is
    // accumulated because the line may arrive split across reads.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
        if (const auto match = listening.match(QString::fromUtf8(output)); match.hasMatch()) {
            m_url = QUrl(match.captured(1));
            return;
        }
    }
    // The url stays empty, and both streams go into the error text so a failing test shows what
    // the server printed.
    m_error = QStringLiteral("velnor-accountd did not report its address: ") +
              QString::fromUtf8(output + m_process.readAllStandardError());
}

AccountServerProcess::~AccountServerProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server is first asked to stop; it is killed only if it has not finished after 10 s. The
    // last wait collects the exited process.
    m_process.terminate();
    if (!m_process.waitForFinished(10'000))
        m_process.kill();
    m_process.waitForFinished(5'000);
}

QString AccountServerProcess::latestCodeIn(const QString& mailFolder, const QString& email,
                                           const QString& purpose) {
    QDeadlineTimer deadline(10'000);
    // The folder is rescanned every 50 ms until 10 s have passed. The do-while loop scans at least
    // once even if the deadline has already passed.
    do {
        QDir folder(mailFolder);
        // File names begin with the send time, so the last match is the latest mail.
        const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QFile file(folder.filePath(*it));
            // A file that cannot be opened yet is skipped and looked at again on the next pass.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Exceptions are disabled, so malformed or half-written JSON yields a value that fails
            // is_object instead of throwing.
            const auto mail = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
            // value() returns "" for a missing key, so mails without "to" or "purpose" never
            // match.
            if (mail.is_object() && mail.value("to", "") == email.toStdString() &&
                mail.value("purpose", "") == purpose.toStdString() && mail["code"].is_string())
                return QString::fromStdString(mail["code"].get<std::string>());
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

} // namespace velnor::test
