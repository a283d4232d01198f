#pragma once

#include "store/SqlEngine.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velnor::accountd {

class PostgresConnection;

// The deployment engine: a small pool of libpq connections. Instances share
// nothing but the database, so any number of them can run side by side.
class PostgresEngine final : public SqlEngine {
public:
    PostgresEngine(const std::string& url, std::size_t poolSize);
    ~PostgresEngine() override;

    const char* name() const override { return "postgresql"; }
    const std::vector<Migration>& migrations() const override;
    void withConnection(const std::function<void(SqlConnection&)>& work) override;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::unique_ptr<PostgresConnection>> m_idle;
};

} // namespace velnor::accountd
