#include "Command.h"
#include "CommandLine.h"
#include "Failure.h"
#include "account/AuthService.h"
#include "sync/PasswordMismatchException.h"
#include "sync/SyncService.h"
#include "vault/JsonText.h"
#include "vault/VaultFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace velnor::vaulttool {
namespace {

// A password mismatch gets its own exit status so scripts can tell it apart.
constexpr int kPasswordMismatch = 3;

QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

// Runs the coroutine to its end on this thread's event loop; rethrows its failure.
void runToEnd(QCoro::Task<> task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto settled = settle(std::move(task), &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

QString readToken(const QString& path) {
    QByteArray token = readWholeFile(path, 64 * 1024).trimmed();
    if (token.isEmpty())
        throw Failure(QStringLiteral("%1 holds no access token").arg(path));
    return QString::fromUtf8(token);
}

} // namespace

int runSync(const QStringList& arguments) {
    const ParsedArguments parsed =
        parseArguments(arguments,
                       {QStringLiteral("password-file"), QStringLiteral("server"),
                        QStringLiteral("access-token-file")},
                       1);
    for (const char* required : {"password-file", "server", "access-token-file"}) {
        if (!parsed.has(QLatin1String(required)))
            throw UsageError(QStringLiteral("--%1 is required").arg(QLatin1String(required)));
    }
    const QUrl server(parsed.option(QStringLiteral("server")), QUrl::StrictMode);
    if (!server.isValid() || (server.scheme() != "http" && server.scheme() != "https"))
        throw UsageError(QStringLiteral("--server needs an http:// or https:// URL"));
    const SecretBytes password = readPasswordFile(parsed.option(QStringLiteral("password-file")));
    const QString token = readToken(parsed.option(QStringLiteral("access-token-file")));
    const QString vaultPath = parsed.positional[0];
    const QByteArray original = readWholeFile(vaultPath, kMaxJsonTextSize);

    int argc = 1;
    char name[] = "velnor-vault";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // The vault service keeps its file in a folder of its own; it works on a copy
    // there, and the result goes back over FILE only when a save changed it. A
    // mismatch or a failed download or merge so never touches FILE.
    QTemporaryDir work;
    if (!work.isValid())
        throw Failure(QStringLiteral("Cannot create a working folder"));
    VaultService vault(work.path());
    VaultFile::writeAtomically(vault.getVaultFile(), original);
    if (!vault.unlockVault(
            QString::fromUtf8(password.view().data(), static_cast<qsizetype>(password.size()))))
        throw Failure(QStringLiteral("Wrong password or damaged vault file"));

    MemoryCredentialStore credentials;
    DeviceInfoService deviceInfo(QStringLiteral(""));
    AuthService auth(server, credentials, deviceInfo);
    SyncService sync(server, vault, auth);

    auto writeBackIfSaved = [&] {
        QFile saved(vault.getVaultFile());
        if (!saved.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot read the synced vault"));
        const QByteArray result = saved.readAll();
        if (result != original)
            VaultFile::writeAtomically(vaultPath, result);
    };
    try {
        runToEnd(credentials.write(CredentialStore::kAccessToken, token));
        runToEnd(sync.sync());
    } catch (const PasswordMismatchException& mismatch) {
        std::fprintf(stderr, "%s\n", mismatch.textForm().toStdString().c_str());
        return kPasswordMismatch;
    } catch (const Failure&) {
        // A failed upload comes after the merged vault was saved; keep it, as
        // the app would, so the next sync starts from it.
        writeBackIfSaved();
        throw;
    }
    writeBackIfSaved();
    vault.lockVault();
    return kSuccess;
}

} // namespace velnor::vaulttool
