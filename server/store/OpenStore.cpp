/*
 * Chooses the storage engine from the --database URL and wraps it in a Store.
 */
#include "store/PostgresEngine.h"
#include "store/SqliteEngine.h"
#include "store/Store.h"

#include <stdexcept>

namespace velnor::accountd {

namespace {
constexpr std::size_t kPostgresPoolSize = 8;
}

std::unique_ptr<Store> openStore(const std::string& url) {
    // "sqlite:" followed by a path; an empty path falls through to the error.
    if (url.starts_with("sqlite:") && url.size() > 7)
        return std::make_unique<Store>(std::make_unique<SqliteEngine>(url.substr(7)));
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return std::make_unique<Store>(std::make_unique<PostgresEngine>(url, kPostgresPoolSize));
    throw std::invalid_argument("--database must be sqlite:PATH or a postgresql:// URL");
}

} // namespace velnor::accountd
