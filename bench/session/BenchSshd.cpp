// Keeps a loopback sshd running for the session benchmark and lays out what
// every client needs: payload files the remote `dd` reads, a client key for
// OpenSSH-based clients and the account password for ours.
//
// Usage: velnor-bench-sshd PAYLOAD_MEGABYTES
// Prints one JSON line {"port", "user", "folder", "payloads"} once sshd
// accepts connections, then runs until its standard input closes.

#include "Payloads.h"
#include "TestSshd.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.setPermissions(permissions);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: velnor-bench-sshd PAYLOAD_MEGABYTES\n";
        return 2;
    }
    const qsizetype payloadBytes = qsizetype(std::atoi(argv[1])) << 20;
    try {
        const QString why = velnor::test::TestSshd::whyNotRunnable();
        if (!why.isEmpty())
            throw std::runtime_error(why.toStdString());
        velnor::test::TestSshd sshd;
        sshd.start();
        const QString folder = sshd.folder();
        constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        writeFile(folder + "/client_key",
                  sshd.makeAuthorisedKey("ed25519", QString(), "RFC4716").toUtf8(), ownerOnly);
        writeFile(folder + "/password", sshd.password().toUtf8(), ownerOnly);

        QJsonArray payloads;
        for (const velnor::bench::Payload& payload : velnor::bench::makePayloads(payloadBytes)) {
            // The remote account reads these, so they are world-readable.
            const QString path = folder + "/payload-" + QString::fromStdString(payload.name);
            writeFile(path, payload.bytes, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
            payloads.append(path);
        }
        const QJsonObject info{{"port", sshd.port()},
                               {"user", sshd.user()},
                               {"folder", folder},
                               {"payloads", payloads}};
        std::cout << QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString() << std::endl;

        while (std::getchar() != EOF) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velnor-bench-sshd: " << e.what() << '\n';
        return 1;
    }
}
