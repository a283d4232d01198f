// One bulk transfer through our SshSession without a pseudo-terminal, timed
// from start() to the end of the session, so it compares with
// `time ssh host 'dd if=/dev/zero bs=1M count=N' > /dev/null` as a whole.
//
// Usage: velnor-ssh-bulk-bench PORT USER PASSWORD_FILE MEGABYTES
// Prints one JSON line {"seconds", "bytes"}; fails unless every byte arrived.

#include "ssh/SshSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::cerr << "usage: velnor-ssh-bulk-bench PORT USER PASSWORD_FILE MEGABYTES\n";
        return 2;
    }
    QFile passwordFile(QString::fromLocal8Bit(argv[3]));
    if (!passwordFile.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read " << argv[3] << '\n';
        return 2;
    }
    const qint64 megabytes = QByteArray(argv[4]).toLongLong();
    QTemporaryDir knownHosts;

    velnor::SshConnectionSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QByteArray(argv[1]).toInt();
    settings.username = QString::fromLocal8Bit(argv[2]);
    settings.password = QString::fromUtf8(passwordFile.readAll());
    settings.knownHostsPath = knownHosts.filePath(QStringLiteral("known_hosts"));
    settings.command = QStringLiteral("dd if=/dev/zero bs=1M count=%1 status=none").arg(megabytes);

    velnor::SshSession session(settings);
    qint64 received = 0;
    QString failure;
    QObject::connect(&session, &velnor::SshSession::outputReceived,
                     [&](const QByteArray& bytes) { received += bytes.size(); });
    QObject::connect(&session, &velnor::SshSession::failed, [&](const QString& text) {
        failure = text;
        app.quit();
    });
    QObject::connect(&session, &velnor::SshSession::closed, &app, &QCoreApplication::quit);

    QElapsedTimer timer;
    timer.start();
    session.start();
    app.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    if (!failure.isEmpty() || received != megabytes << 20) {
        std::cerr << "transfer failed after " << received << " bytes: " << failure.toStdString()
                  << '\n';
        return 1;
    }
    std::cout << "{\"seconds\": " << seconds << ", \"bytes\": " << received << "}" << std::endl;
    return 0;
}
