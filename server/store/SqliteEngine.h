#pragma once

#include "store/SqlEngine.h"

#include <memory>
#include <mutex>
#include <string>

namespace velnor::accountd {

class SqliteConnection;

// The embedded engine: one connection in WAL mode with foreign keys on and a
// busy timeout, shared by the request threads under a mutex. SQLite runs one
// writer at a time anyway; the mutex just makes that explicit.
class SqliteEngine final : public SqlEngine {
public:
    explicit SqliteEngine(const std::string& path);
    ~SqliteEngine() override;

    const char* name() const override { return "sqlite"; }
    const std::vector<Migration>& migrations() const override;
    void withConnection(const std::function<void(SqlConnection&)>& work) override;

private:
    std::mutex m_mutex;
    std::unique_ptr<SqliteConnection> m_connection;
};

} // namespace velnor::accountd
