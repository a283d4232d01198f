#pragma once

#include "AppServices.h"
#include "account/AuthService.h"
#include "account/CredentialStore.h"
#include "account/DeviceInfoService.h"
#include "sync/SyncService.h"
#include "vault/VaultService.h"

#include <QTemporaryDir>
#include <QUrl>

namespace velnor::test {

// An address where nothing listens: requests fail at once, as without a network.
inline QUrl unreachableAccountService() { return QUrl(QStringLiteral("http://127.0.0.1:1")); }

// The services of one test: a vault in a temporary folder, credentials in memory,
// and the account client and sync pointed at the given service. Installed for the
// controllers created while it lives.
struct TestServices {
    explicit TestServices(const QUrl& accountService = unreachableAccountService())
        : vault(folder.path()), deviceInfo(QStringLiteral("1.0.0")),
          auth(accountService, store, deviceInfo), sync(accountService, vault, auth) {
        AppServices::install({&vault, &auth, &sync});
    }
    ~TestServices() { AppServices::install({}); }

    QString vaultFile() { return vault.getVaultFile(); }

    QTemporaryDir folder;
    VaultService vault;
    MemoryCredentialStore store;
    DeviceInfoService deviceInfo;
    AuthService auth;
    SyncService sync;
};

} // namespace velnor::test
