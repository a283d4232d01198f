#include "LaunchCheckController.h"

#include "NavigatorKey.h"
#include "account/AuthService.h"
#include "vault/VaultService.h"

namespace velnor {
namespace {

const QString kSessionRefused = QStringLiteral("Session revoked or invalid");

} // namespace

QCoro::Task<> LaunchCheckController::_checkAuth() {
    QPointer<LaunchCheckController> self(this);
    AppServices services = m_services;
    auto& navigator = NavigatorKey::instance();

    bool signedIn = false;
    try {
        signedIn = co_await services.auth().isLoggedIn();
    } catch (const Failure&) {
        // An unreachable keyring holds no usable session: signing in again is the
        // way forward, and the sign-in screen reports the keyring's own failure.
        signedIn = false;
    }
    if (!self)
        co_return;
    if (!signedIn) {
        navigator.replaceNamed(QStringLiteral("/auth"));
        co_return;
    }

    bool refused = false;
    try {
        co_await services.auth().validateAndRefreshSession();
    } catch (const Failure& failure) {
        // Only the service's explicit refusal says the session is gone. No network,
        // a time-out or a server error say nothing about it, and the local vault
        // must stay usable offline.
        refused = failure.message() == kSessionRefused;
    }
    if (refused) {
        // A revoked session takes this device's copy of the vault with it.
        QString cleanupFailure;
        try {
            co_await services.auth().logout();
            services.vault().deleteVault();
        } catch (const Failure& failure) {
            cleanupFailure = failure.textForm();
        }
        if (!self)
            co_return;
        if (!cleanupFailure.isEmpty())
            navigator.showError(cleanupFailure);
        navigator.replaceNamed(QStringLiteral("/auth"));
        co_return;
    }
    if (!self)
        co_return;
    routeToVault();
}

QCoro::Task<> LaunchCheckController::_checkVault() {
    routeToVault();
    co_return;
}

void LaunchCheckController::routeToVault() {
    NavigatorKey::instance().replaceNamed(m_services.vault().vaultExists()
                                              ? QStringLiteral("/unlock")
                                              : QStringLiteral("/setup"));
}

} // namespace velnor
