/*
 * Runs the unlock screen and the forgotten-password reset. unlockVault asks the vault service and,
 * on success, replaces the route with home. The reset coroutine first deletes the cloud copy and
 * ignores its failure, then deletes the local vault. It touches this object only afterwards,
 * behind a QPointer check.
 */
#include "UnlockVaultController.h"

#include "NavigatorKey.h"
#include "sync/SyncService.h"
#include "vault/VaultService.h"

namespace velnor {

void UnlockVaultController::unlockVault(const QString& masterPassword) {
    if (isLoading())
        return;
    setErrorMessage({});
    setLoading(true);
    if (masterPassword.isEmpty()) {
        setErrorMessage(QStringLiteral("Please enter your master password"));
        setLoading(false);
        return;
    }
    bool unlocked = false;
    try {
        unlocked = m_services.vault().unlockVault(masterPassword);
    } catch (const Failure& failure) {
        setErrorMessage(QStringLiteral("Failed to unlock vault: ") + failure.textForm());
        setLoading(false);
        return;
    }
    // Only a false return without an exception counts as a wrong password and emits
    // passwordRejected, so the view empties the field. A thrown failure keeps the typed text.
    if (unlocked) {
        NavigatorKey::instance().replaceNamed(QStringLiteral("/home"));
        return;
    }
    setErrorMessage(QStringLiteral("Incorrect password. Please try again."));
    setLoading(false);
    emit passwordRejected();
}

QCoro::Task<> UnlockVaultController::_deleteVaultAndReset() {
    // A second request while a delete is running returns at once.
    if (m_isDeleting)
        co_return;
    QPointer<UnlockVaultController> self(this);
    // The services are copied into the coroutine frame, so both deletions can run even if the
    // controller is destroyed during the await.
    AppServices services = m_services;
    setDeleting(true);
    try {
        co_await services.sync().deleteCloudVault();
    } catch (const Failure&) {
        // Best effort: without network, or with nothing in the cloud, the local
        // vault still goes.
    }
    QString failureText;
    try {
        services.vault().deleteVault();
    } catch (const Failure& failure) {
        failureText = failure.textForm();
    }
    // Members and dialogs are used only from here on, so a destroyed controller ends the task
    // silently once both deletions are done.
    if (!self)
        co_return;
    setDeleting(false);
    auto& navigator = NavigatorKey::instance();
    if (!failureText.isEmpty()) {
        navigator.showError(QStringLiteral("Failed to delete vault: ") + failureText);
        co_return;
    }
    navigator.showSuccess(
        QStringLiteral("Vault deleted successfully. You can now create a new vault."));
    navigator.replaceNamed(QStringLiteral("/setup"));
}

void UnlockVaultController::setDeleting(bool deleting) {
    if (m_isDeleting != deleting) {
        m_isDeleting = deleting;
        emit isDeletingChanged();
    }
}

} // namespace velnor
