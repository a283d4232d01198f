/*
 * Maps the service's records onto SQL through an SqlEngine. The constructor runs migrate first, so
 * every later call finds the schema current. Each public method sends one statement through run,
 * which uses the engine's connection for that one statement and gets back rows of optional text.
 * The toInt/toText, accountFrom and sessionFrom helpers turn those rows into structs by column
 * position. Only migrate and resetPassword keep the connection across several statements; they
 * wrap them in a transaction that is rolled back and rethrown on any exception. Every statement
 * uses $1…$n placeholders.
 */
#include "store/Store.h"

#include "Clock.h"
#include "tokens/RefreshTokens.h"

#include <iostream>

namespace velnor::accountd {

namespace {

// SQL NULL (an empty optional) reads as 0. Text that is not a number makes std::stoll throw
// std::invalid_argument.
std::int64_t toInt(const std::optional<std::string>& value) {
    return value ? std::stoll(*value) : 0;
}

std::string toText(const std::optional<std::string>& value) {
    return value.value_or("");
}

// The order here fixes the indices accountFrom reads, so the two must change together.
constexpr const char* kAccountColumns = "id, email, password_hash, verified, created_at";

Account accountFrom(const std::vector<std::optional<std::string>>& row) {
    // verified is stored as an integer, so any nonzero value reads as true.
    return {toText(row[0]), toText(row[1]), toText(row[2]), toInt(row[3]) != 0, toInt(row[4])};
}

// refresh_hash is left out on purpose of the field list, so a looked-up DeviceSession never
// carries the token hash. The indices in sessionFrom follow this order.
constexpr const char* kSessionColumns =
    "id, account_id, device_id, device_name, device_type, device_os_version, app_version, "
    "city, country, created_at, last_used_at";

DeviceSession sessionFrom(const std::vector<std::optional<std::string>>& row) {
    return {toText(row[0]), toText(row[1]), toText(row[2]), toText(row[3]),
            toText(row[4]), toText(row[5]), toText(row[6]), toText(row[7]),
            toText(row[8]), toInt(row[9]),  toInt(row[10])};
}

} // namespace

Store::Store(std::unique_ptr<SqlEngine> engine) : m_engine(std::move(engine)) {
    migrate();
}

SqlResult Store::run(const std::string& sql, const std::vector<SqlParam>& params) {
    SqlResult result;
    m_engine->withConnection([&](SqlConnection& c) { result = c.run(sql, params); });
    return result;
}

// The whole run is one exclusive transaction: creating the bookkeeping table, reading the current
// version, then each script and its schema_migrations row. Example: an empty database reads 0,
// applies version 1 and records it; on the next start it reads 1 and skips the loop. If any script
// fails, the rollback undoes the others too, so the recorded version never gets ahead of the
// schema.
void Store::migrate() {
    m_engine->withConnection([&](SqlConnection& c) {
        c.beginExclusive();
        try {
            c.runScript("CREATE TABLE IF NOT EXISTS schema_migrations ("
                        "version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
                        "applied_at BIGINT NOT NULL)");
            // COALESCE turns the NULL that MAX gives on an empty table into 0, so rows.at(0).at(0)
            // always exists.
            const auto applied = c.run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            const auto current = toInt(applied.rows.at(0).at(0));
            for (const Migration& m : m_engine->migrations()) {
                if (m.version <= current)
                    continue;
                c.runScript(m.sql);
                c.run("INSERT INTO schema_migrations (version, description, applied_at) "
                      "VALUES ($1, $2, $3)",
                      {std::int64_t{m.version}, std::string(m.description), SystemClock().nowMs()});
                std::cerr << "store: applied " << m_engine->name() << " migration " << m.version
                          << " (" << m.description << ")\n";
            }
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }
    });
}

int Store::schemaVersion() {
    return static_cast<int>(
        toInt(run("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").rows.at(0).at(0)));
}

// Returns false only for StoreError; any other exception from run reaches the caller.
bool Store::ping() {
    try {
        run("SELECT 1");
        return true;
    } catch (const StoreError& e) {
        std::cerr << "store: health check failed: " << e.what() << "\n";
        return false;
    }
}

// ON CONFLICT (email) makes a duplicate address insert nothing, so affected is 0 and the result is
// false instead of an exception.
bool Store::insertAccount(const Account& a) {
    return run("INSERT INTO accounts (id, email, password_hash, verified, created_at) "
               "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (email) DO NOTHING",
               {a.id, a.email, a.passwordHash, std::int64_t{a.verified ? 1 : 0}, a.createdAt})
               .affected == 1;
}

std::optional<Account> Store::accountByEmail(const std::string& email) {
    auto r =
        run(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = $1", {email});
    if (r.rows.empty())
        return std::nullopt;
    return accountFrom(r.rows.front());
}

std::optional<Account> Store::accountById(const std::string& id) {
    auto r = run(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = $1", {id});
    if (r.rows.empty())
        return std::nullopt;
    return accountFrom(r.rows.front());
}

void Store::setPasswordHash(const std::string& accountId, const std::string& hash) {
    run("UPDATE accounts SET password_hash = $2 WHERE id = $1", {accountId, hash});
}

void Store::markVerified(const std::string& accountId) {
    run("UPDATE accounts SET verified = 1 WHERE id = $1", {accountId});
}

// The password change and the deletion of every session commit together. A failure between them
// cannot leave a new password with the old devices still signed in.
void Store::resetPassword(const std::string& accountId, const std::string& hash) {
    m_engine->withConnection([&](SqlConnection& c) {
        c.begin();
        try {
            c.run("UPDATE accounts SET password_hash = $2, verified = 1 WHERE id = $1",
                  {accountId, hash});
            c.run("DELETE FROM sessions WHERE account_id = $1", {accountId});
            c.commit();
        } catch (...) {
            c.rollback();
            throw;
        }
    });
}

void Store::deleteAccount(const std::string& accountId) {
    // Foreign keys cascade to sessions, codes and the vault on both engines.
    run("DELETE FROM accounts WHERE id = $1", {accountId});
}

void Store::putCode(const std::string& accountId, const std::string& purpose,
                    const std::string& codeHash, std::int64_t expiresAt) {
    // An upsert keyed on (account_id, purpose). A second code for the same pair overwrites the
    // hash and expiry and sets attempts back to 0.
    run("INSERT INTO codes (account_id, purpose, code_hash, expires_at, attempts) "
        "VALUES ($1, $2, $3, $4, 0) ON CONFLICT (account_id, purpose) DO UPDATE SET "
        "code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0",
        {accountId, purpose, codeHash, expiresAt});
}

// The WHERE clause counts the attempt only while attempts < maxAttempts and the code is unexpired.
// Example with maxAttempts 5: attempts 4 becomes 5 and the hash is returned; the next call matches
// no row and returns nothing. An expired code is left in place for purgeExpired to remove.
std::optional<std::string> Store::takeCodeAttempt(const std::string& accountId,
                                                  const std::string& purpose, int maxAttempts,
                                                  std::int64_t now) {
    // Counting the attempt before comparing means parallel guesses cannot
    // exceed the limit between a read and a write.
    auto r = run("UPDATE codes SET attempts = attempts + 1 WHERE account_id = $1 AND "
                 "purpose = $2 AND attempts < $3 AND expires_at > $4 RETURNING code_hash",
                 {accountId, purpose, std::int64_t{maxAttempts}, now});
    if (r.rows.empty())
        return std::nullopt;
    return toText(r.rows.front().front());
}

bool Store::consumeCode(const std::string& accountId, const std::string& purpose,
                        const std::string& codeHash) {
    // Matching code_hash as well means a code replaced by putCode since the caller's
    // takeCodeAttempt is not deleted. A second consumer of the same code sees affected 0.
    return run("DELETE FROM codes WHERE account_id = $1 AND purpose = $2 AND code_hash = $3",
               {accountId, purpose, codeHash})
               .affected == 1;
}

void Store::recordAddressEvent(const std::string& email, const std::string& kind, std::int64_t at) {
    run("INSERT INTO address_events (email, kind, at) VALUES ($1, $2, $3)", {email, kind, at});
}

EventWindow Store::addressEvents(const std::string& email, const std::string& kind,
                                 std::int64_t since) {
    // Counts only events strictly after `since`. With no matches, COUNT gives 0 and COALESCE turns
    // the NULL minimum into 0, which gives {0, 0}.
    auto r = run("SELECT COUNT(*), COALESCE(MIN(at), 0) FROM address_events "
                 "WHERE email = $1 AND kind = $2 AND at > $3",
                 {email, kind, since});
    return {toInt(r.rows.at(0).at(0)), toInt(r.rows.at(0).at(1))};
}

void Store::insertSession(const DeviceSession& s, const std::string& refreshHash) {
    run("INSERT INTO sessions (id, account_id, refresh_hash, device_id, device_name, "
        "device_type, device_os_version, app_version, city, country, created_at, last_used_at) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
        {s.id, s.accountId, refreshHash, s.deviceId, s.deviceName, s.deviceType, s.deviceOsVersion,
         s.appVersion, s.city, s.country, s.createdAt, s.lastUsedAt});
}

std::optional<DeviceSession> Store::sessionByRefreshHash(const std::string& refreshHash) {
    auto r =
        run(std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE refresh_hash = $1",
            {refreshHash});
    if (r.rows.empty())
        return std::nullopt;
    return sessionFrom(r.rows.front());
}

std::optional<DeviceSession> Store::sessionById(const std::string& sessionId) {
    auto r =
        run(std::string("SELECT ") + kSessionColumns + " FROM sessions WHERE id = $1", {sessionId});
    if (r.rows.empty())
        return std::nullopt;
    return sessionFrom(r.rows.front());
}

void Store::touchSession(const std::string& sessionId, std::int64_t at) {
    run("UPDATE sessions SET last_used_at = $2 WHERE id = $1", {sessionId, at});
}

// Ordering by id after created_at gives sessions that start in the same millisecond a stable
// order.
std::vector<DeviceSession> Store::sessionsOf(const std::string& accountId) {
    auto r = run(std::string("SELECT ") + kSessionColumns +
                     " FROM sessions WHERE account_id = $1 ORDER BY created_at, id",
                 {accountId});
    std::vector<DeviceSession> sessions;
    sessions.reserve(r.rows.size());
    for (const auto& row : r.rows)
        sessions.push_back(sessionFrom(row));
    return sessions;
}

// Filtering on account_id too means an id belonging to another account deletes nothing and returns
// false, as a missing id does.
bool Store::deleteSession(const std::string& accountId, const std::string& sessionId) {
    return run("DELETE FROM sessions WHERE account_id = $1 AND id = $2", {accountId, sessionId})
               .affected == 1;
}

void Store::deleteSessionsOf(const std::string& accountId) {
    run("DELETE FROM sessions WHERE account_id = $1", {accountId});
}

VaultTimes Store::putVault(const std::string& accountId, const std::string& encryptedData,
                           const std::string& salt, std::int64_t version, std::int64_t now) {
    // One statement, so concurrent uploads each replace the whole vault and
    // the first upload's createdAt survives every later one.
    auto r = run("INSERT INTO vaults (account_id, encrypted_data, salt, version, created_at, "
                 "last_modified) VALUES ($1, $2, $3, $4, $5, $5) ON CONFLICT (account_id) DO "
                 "UPDATE SET encrypted_data = excluded.encrypted_data, salt = excluded.salt, "
                 "version = excluded.version, last_modified = excluded.last_modified "
                 "RETURNING created_at, last_modified",
                 {accountId, encryptedData, salt, version, now});
    return {toInt(r.rows.at(0).at(0)), toInt(r.rows.at(0).at(1))};
}

std::optional<CloudVault> Store::vaultOf(const std::string& accountId) {
    auto r = run("SELECT encrypted_data, salt, version, created_at, last_modified FROM vaults "
                 "WHERE account_id = $1",
                 {accountId});
    if (r.rows.empty())
        return std::nullopt;
    auto& row = r.rows.front();
    return CloudVault{toText(row[0]), toText(row[1]), toInt(row[2]), toInt(row[3]), toInt(row[4])};
}

// Returns false when the account had no vault.
bool Store::deleteVault(const std::string& accountId) {
    return run("DELETE FROM vaults WHERE account_id = $1", {accountId}).affected == 1;
}

// Address events older than one hour, codes whose expiry has passed, and sessions idle for the
// idle limit or older than the absolute limit. Each bound is inclusive (<=). Example: a session
// last used exactly 30 days before `now` is deleted.
void Store::purgeExpired(std::int64_t now) {
    constexpr std::int64_t kHourMs = 3600 * 1000;
    run("DELETE FROM address_events WHERE at <= $1", {now - kHourMs});
    run("DELETE FROM codes WHERE expires_at <= $1", {now});
    run("DELETE FROM sessions WHERE last_used_at <= $1 OR created_at <= $2",
        {now - kRefreshIdleLimitMs, now - kRefreshAbsoluteLimitMs});
}

} // namespace velnor::accountd
