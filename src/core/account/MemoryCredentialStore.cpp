#include "account/CredentialStore.h"

namespace velnor {

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        co_return std::nullopt;
    // QCoro moves from an lvalue of another type given to co_return, which
    // would empty the stored entry; hand it a copy.
    co_return std::optional<QString>(it->second);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, std::optional<QString> value) {
    if (value)
        m_entries[key] = *value;
    else
        m_entries.erase(key);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::removeAll() {
    m_entries.clear();
    co_return;
}

} // namespace velnor
