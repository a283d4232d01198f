#include "AppServices.h"

#include "account/AuthService.h"
#include "account/DeviceInfoService.h"
#include "account/KeychainCredentialStore.h"
#include "sync/SyncService.h"
#include "vault/VaultService.h"

#include <QUrl>
#include <optional>

namespace velnor {
namespace {

std::optional<AppServices>& installed() {
    static std::optional<AppServices> services;
    return services;
}

} // namespace

VaultService& AppServices::vault() const { return m_vault ? *m_vault : VaultService::instance(); }
AuthService& AppServices::auth() const { return m_auth ? *m_auth : AuthService::instance(); }
SyncService& AppServices::sync() const { return m_sync ? *m_sync : SyncService::instance(); }

AppServices AppServices::current() { return installed().value_or(AppServices{}); }

void AppServices::install(const AppServices& services) { installed() = services; }

void useAccountServiceFromEnvironment() {
    const QString override = qEnvironmentVariable("VELNOR_ACCOUNT_SERVICE_URL");
    if (override.isEmpty() || QUrl(override) == AuthService::instance().baseUrl())
        return;
    // Built once and kept for the whole run, like the instances they stand in for.
    static KeychainCredentialStore keyring;
    static AuthService auth(QUrl(override), keyring, DeviceInfoService::instance());
    static SyncService sync(QUrl(override), VaultService::instance(), auth);
    AppServices::install({&VaultService::instance(), &auth, &sync});
}

} // namespace velnor
