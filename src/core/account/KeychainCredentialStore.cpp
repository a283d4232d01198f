#include "account/KeychainCredentialStore.h"

#include "Failure.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace velnor {
namespace {

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString& service, const QString& key) {
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for its end. QtKeychain queues the work, so the
// finished signal cannot fire before we listen for it.
QCoro::Task<> run(QKeychain::Job& job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        throw Failure(QStringLiteral("Access to the secure credential store was denied"));
    default:
        // No Secret Service on the bus (or no bus at all) shows up as a missing
        // backend or as a connection error; either way the user needs a keyring.
        throw Failure(QStringLiteral("No secure credential store is available (%1). Install and "
                                     "unlock a keyring such as GNOME Keyring or KWallet.")
                          .arg(job.errorString()));
    }
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, std::optional<QString> value) {
    if (!value) {
        co_await remove(key);
        co_return;
    }
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(*value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

QCoro::Task<> KeychainCredentialStore::removeAll() {
    for (const QString& key : {kAccessToken, kRefreshToken, kUserId})
        co_await remove(key);
}

} // namespace velnor
