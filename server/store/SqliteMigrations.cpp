/*
 * Declares the schema for the embedded engine as an ordered, append-only list of numbered
 * migrations. Store::migrate reads this list and applies every entry whose version is above the
 * highest one already recorded in schema_migrations, so a database created at version 1 never sees
 * version 1 again. The first migration builds all five tables in one script. Its ON DELETE CASCADE
 * keys let one account delete remove that account's codes, sessions and vault. Its primary keys
 * allow one code per account and purpose and one vault per account.
 */
#include "store/SqliteEngine.h"

namespace velnor::accountd {

// Append only: a released migration is never edited, a change is a new version.
const std::vector<Migration>& SqliteEngine::migrations() const {
    // A function-local static is built once, on first call, and C++ makes that initialization
    // thread-safe. Every caller gets a reference to the same vector.
    static const std::vector<Migration> all = {
        {1, "accounts, codes, sessions, vaults, address events", R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    verified INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE codes (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_id, purpose)
);
CREATE TABLE sessions (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    refresh_hash TEXT NOT NULL UNIQUE,
    device_id TEXT NOT NULL,
    device_name TEXT NOT NULL,
    device_type TEXT NOT NULL,
    device_os_version TEXT NOT NULL,
    app_version TEXT NOT NULL,
    city TEXT NOT NULL,
    country TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_account ON sessions (account_id);
CREATE TABLE vaults (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    encrypted_data TEXT NOT NULL,
    salt TEXT NOT NULL,
    version INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    last_modified INTEGER NOT NULL
);
CREATE TABLE address_events (
    email TEXT NOT NULL,
    kind TEXT NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX address_events_lookup ON address_events (email, kind, at);
)sql"},
    };
    // The versions must rise along the list, since migrate compares each one only with the maximum
    // recorded before it started.
    return all;
}

} // namespace velnor::accountd
