#pragma once

#include "store/SqlEngine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velnor::accountd {

struct Account {
    std::string id;
    std::string email; // lower-case, as compared
    std::string passwordHash;
    bool verified = false;
    std::int64_t createdAt = 0;
};

struct DeviceSession {
    std::string id;
    std::string accountId;
    std::string deviceId;
    std::string deviceName;
    std::string deviceType;
    std::string deviceOsVersion;
    std::string appVersion;
    std::string city;
    std::string country;
    std::int64_t createdAt = 0;
    std::int64_t lastUsedAt = 0;
};

struct CloudVault {
    std::string encryptedData;
    std::string salt;
    std::int64_t version = 0;
    std::int64_t createdAt = 0;
    std::int64_t lastModified = 0;
};

struct VaultTimes {
    std::int64_t createdAt = 0;
    std::int64_t lastModified = 0;
};

struct EventWindow {
    std::int64_t count = 0;
    std::int64_t oldestAt = 0; // of the events counted; 0 when there are none
};

// The service's persistent state, the same on every engine. All times are
// milliseconds since the epoch. Safe to call from many threads.
class Store {
public:
    // Applies any schema migrations the database has not seen yet.
    explicit Store(std::unique_ptr<SqlEngine> engine);

    const char* engineName() const { return m_engine->name(); }
    int schemaVersion();
    bool ping();

    // Accounts. insertAccount returns false when the e-mail is already taken.
    bool insertAccount(const Account& account);
    std::optional<Account> accountByEmail(const std::string& email);
    std::optional<Account> accountById(const std::string& id);
    void setPasswordHash(const std::string& accountId, const std::string& hash);
    void markVerified(const std::string& accountId);
    // New password, account verified (the code proved the mailbox) and every
    // session ended, all at once.
    void resetPassword(const std::string& accountId, const std::string& hash);
    // Removes the account with its sessions, codes and cloud vault.
    void deleteAccount(const std::string& accountId);

    // One-time codes: one live code per account and purpose; a new one replaces it.
    void putCode(const std::string& accountId, const std::string& purpose,
                 const std::string& codeHash, std::int64_t expiresAt);
    // Uses up one attempt of the live code and returns its hash, or nothing when
    // there is no live code (none, expired, or out of attempts).
    std::optional<std::string> takeCodeAttempt(const std::string& accountId,
                                               const std::string& purpose, int maxAttempts,
                                               std::int64_t now);
    // Deletes the code if it is still the one with `codeHash`; false if another
    // request used or replaced it first.
    bool consumeCode(const std::string& accountId, const std::string& purpose,
                     const std::string& codeHash);

    // Per-address counters (mails requested, failed logins) shared by all instances.
    void recordAddressEvent(const std::string& email, const std::string& kind, std::int64_t at);
    EventWindow addressEvents(const std::string& email, const std::string& kind,
                              std::int64_t since);

    void insertSession(const DeviceSession& session, const std::string& refreshHash);
    std::optional<DeviceSession> sessionByRefreshHash(const std::string& refreshHash);
    std::optional<DeviceSession> sessionById(const std::string& sessionId);
    void touchSession(const std::string& sessionId, std::int64_t at);
    std::vector<DeviceSession> sessionsOf(const std::string& accountId);
    bool deleteSession(const std::string& accountId, const std::string& sessionId);
    void deleteSessionsOf(const std::string& accountId);

    // Stores the vault, keeping createdAt from the first upload.
    VaultTimes putVault(const std::string& accountId, const std::string& encryptedData,
                        const std::string& salt, std::int64_t version, std::int64_t now);
    std::optional<CloudVault> vaultOf(const std::string& accountId);
    bool deleteVault(const std::string& accountId);

    // Drops what can no longer matter: stale counters, dead codes and sessions
    // past their refresh limits.
    void purgeExpired(std::int64_t now);

private:
    void migrate();
    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {});

    std::unique_ptr<SqlEngine> m_engine;
};

// Opens "sqlite:PATH" or a "postgresql://" / "postgres://" URL.
std::unique_ptr<Store> openStore(const std::string& url);

} // namespace velnor::accountd
