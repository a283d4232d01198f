/*
 * Keeps one installed service set for the whole process. Each accessor uses its own pointer when
 * one was given and falls back to that service's process-wide instance otherwise.
 */
#include "AppServices.h"

#include "account/AuthService.h"
#include "sync/SyncService.h"
#include "vault/VaultService.h"

#include <optional>

namespace velnor {
namespace {

std::optional<AppServices>& installed() {
    // Stays empty until install() is first called.
    static std::optional<AppServices> services;
    return services;
}

} // namespace

VaultService& AppServices::vault() const { return m_vault ? *m_vault : VaultService::instance(); }
AuthService& AppServices::auth() const { return m_auth ? *m_auth : AuthService::instance(); }
SyncService& AppServices::sync() const { return m_sync ? *m_sync : SyncService::instance(); }

// Returns a copy. Before any install it is an empty set, so all three accessors resolve to the
// process-wide instances.
AppServices AppServices::current() { return installed().value_or(AppServices{}); }

void AppServices::install(const AppServices& services) { installed() = services; }

} // namespace velnor
