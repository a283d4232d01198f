/*
 * Shared helpers for the vault tests. VaultSandbox owns a temporary folder and a millisecond clock
 * that services built by makeService read through a lambda, and it gives raw access to the vault
 * file. failureText turns a thrown Failure into its text form, or a fixed marker when nothing is
 * thrown.
 */
#pragma once

#include "vault/VaultService.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace velnor::test {

// A private vault folder and a clock the test moves by hand.
struct VaultSandbox {
    QTemporaryDir dir;
    qint64 now = 1700000000000;

    QString folder() const { return dir.path() + QStringLiteral("/velnor"); }
    QString filePath() const { return folder() + QStringLiteral("/vault.encrypted"); }

    std::unique_ptr<VaultService> makeService() {
        // The lambda captures this, so every service sees later changes to now. The sandbox must
        // outlive the services it makes.
        return std::make_unique<VaultService>(folder(), [this] { return now; });
    }

    QByteArray fileBytes() const {
        QFile file(filePath());
        // A missing or unreadable file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    nlohmann::ordered_json fileJson() const {
        const QByteArray bytes = fileBytes();
        return nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    }
    unsigned fileMode() const {
        struct stat info {};
        // Returns 0 when stat fails, for example when there is no file.
        return ::stat(QFile::encodeName(filePath()).constData(), &info) == 0 ? info.st_mode & 0777
                                                                             : 0;
    }
    void writeFile(const QByteArray& content) const {
        QFile file(filePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
};

template <typename F> QString failureText(F&& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.textForm();
    }
    return QStringLiteral("<no failure>");
}

} // namespace velnor::test
