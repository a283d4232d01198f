#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velnor::accountd {

// A storage failure (database unreachable, disk full, ...). The API answers it
// with 503 and a generic text; the details go to the log only.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SqlParam = std::variant<std::int64_t, std::string>;

struct SqlResult {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::int64_t affected = 0;
};

// One database connection. Statements use $1, $2, ... placeholders and every
// value travels as a bound parameter, never inside the SQL text.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlResult run(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    // Runs several statements without parameters (schema migrations).
    virtual void runScript(const std::string& sql) = 0;
    virtual void begin() = 0;
    // A transaction that also keeps other instances from migrating at the same time.
    virtual void beginExclusive() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

struct Migration {
    int version;
    const char* description;
    const char* sql;
};

// What differs between SQLite and PostgreSQL: connections and schema DDL.
// Everything else (the queries themselves) is shared in Store.
class SqlEngine {
public:
    virtual ~SqlEngine() = default;
    virtual const char* name() const = 0;
    virtual const std::vector<Migration>& migrations() const = 0;
    // Runs `work` on a connection that no other thread uses meanwhile.
    virtual void withConnection(const std::function<void(SqlConnection&)>& work) = 0;
};

} // namespace velnor::accountd
