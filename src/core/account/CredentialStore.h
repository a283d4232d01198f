#pragma once

#include <QCoroTask>
#include <QString>
#include <map>
#include <optional>

namespace velnor {

// The desktop's secure store for the account credentials: text values by key.
// Every operation is asynchronous because the real store is a D-Bus service that
// may prompt the user.
class CredentialStore {
public:
    // The only entries the account client keeps.
    static inline const QString kAccessToken = QStringLiteral("access_token");
    static inline const QString kRefreshToken = QStringLiteral("refresh_token");
    static inline const QString kUserId = QStringLiteral("user_id");

    virtual ~CredentialStore() = default;

    // The value, or nothing when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Writing no value removes the key.
    virtual QCoro::Task<> write(QString key, std::optional<QString> value) = 0;
    // Removes every entry of the account client.
    virtual QCoro::Task<> removeAll() = 0;
};

// Keeps the entries in memory; for tests and for tools that are handed a token.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;
    QCoro::Task<> removeAll() override;

    const std::map<QString, QString>& entries() const noexcept { return m_entries; }

private:
    std::map<QString, QString> m_entries;
};

} // namespace velnor
