/*
 * Implements the SQL connection and engine over one SQLite database file. The engine holds a
 * single connection and serialises every withConnection call with its mutex, which is why the
 * connection opens with SQLITE_OPEN_NOMUTEX. Statements written with PostgreSQL's $N placeholders
 * are rewritten to ?N, prepared once and cached by their original text; run binds parameters,
 * steps through all rows, copies each column as text or null, and resets the statement before
 * returning.
 */
#include "store/SqliteEngine.h"

#include <filesystem>
#include <sqlite3.h>
#include <unordered_map>

namespace velnor::accountd {

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // With no handle at all the open ran out of memory; otherwise the handle holds the
            // error and still has to be closed.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw StoreError("cannot open SQLite database " + path + ": " + message);
        }
        // Waits up to 5 seconds for a lock held by another process instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 5000);
        // These settings are per connection, so they are applied each time it is opened.
        runScript("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; "
                  "PRAGMA synchronous = NORMAL;");
    }
    ~SqliteConnection() override {
        // Cached statements must be finalized before the database handle can close.
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* statement = prepared(sql);
        // Clears any state left by an earlier use of the same cached statement.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                sqlite3_bind_int64(statement, index, *number);
            } else {
                const auto& text = std::get<std::string>(params[i]);
                // SQLITE_STATIC means SQLite keeps pointing at the caller's string rather than
                // copying it, which is why the bindings are cleared before run returns.
                sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                    SQLITE_UTF8);
            }
        }
        SqlResult result;
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            auto& row = result.rows.emplace_back();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                // All other values, integers included, are read as text, matching what the
                // PostgreSQL connection returns.
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
                }
            }
        }
        // Unbind before leaving: the bound texts belong to the caller.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // Any step result other than SQLITE_DONE is an error; rows read before it are discarded
        // with the throw.
        if (status != SQLITE_DONE)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(m_db));
        result.affected = sqlite3_changes64(m_db);
        return result;
    }

    void runScript(const std::string& sql) override {
        char* error = nullptr;
        // Runs every statement in the text in order, stopping at the first error.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("SQLite: " + message);
        }
    }

    // IMMEDIATE takes the write lock at BEGIN, so a conflicting writer waits under the busy
    // timeout then instead of failing later in the transaction.
    void begin() override { runScript("BEGIN IMMEDIATE"); }
    // IMMEDIATE already holds the write lock that keeps another process out.
    void beginExclusive() override { begin(); }
    void commit() override { runScript("COMMIT"); }
    void rollback() override {
        // Autocommit mode means no transaction is open, so there is nothing to roll back.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    // Statements use PostgreSQL's $N; SQLite reads ?N the same way.
    static std::string sqliteSql(const std::string& sql) {
        std::string out = sql;
        // Example: "WHERE id = $1" becomes "WHERE id = ?1"; only a '$' directly followed by a
        // digit changes.
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9')
                out[i] = '?';
        return out;
    }

    sqlite3_stmt* prepared(const std::string& sql) {
        // The cache is keyed by the untranslated text, so each distinct statement is translated
        // and prepared once per connection.
        auto it = m_statements.find(sql);
        if (it != m_statements.end())
            return it->second;
        sqlite3_stmt* statement = nullptr;
        const std::string translated = sqliteSql(sql);
        // SQLITE_PREPARE_PERSISTENT marks the statement as long-lived, as it stays in the cache
        // until the connection closes.
        if (sqlite3_prepare_v3(m_db, translated.c_str(), static_cast<int>(translated.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(m_db));
        m_statements.emplace(sql, statement);
        return statement;
    }

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

SqliteEngine::SqliteEngine(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder; otherwise missing folders are created before opening.
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    m_connection = std::make_unique<SqliteConnection>(path);
}

SqliteEngine::~SqliteEngine() = default;

void SqliteEngine::withConnection(const std::function<void(SqlConnection&)>& work) {
    // The mutex is held for the whole of work, so a second caller waits until the first returns or
    // throws.
    std::lock_guard lock(m_mutex);
    work(*m_connection);
}

} // namespace velnor::accountd
