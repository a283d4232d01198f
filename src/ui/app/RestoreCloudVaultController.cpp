#include "RestoreCloudVaultController.h"

#include "NavigatorKey.h"
#include "sync/SyncService.h"
#include "vault/JsonText.h"
#include "vault/VaultEnvelope.h"
#include "vault/VaultFile.h"
#include "vault/VaultService.h"

namespace velnor {
namespace {

// The vault file's envelope made of the cloud copy's five values, in file order.
VaultEnvelope envelopeOf(const QString& cloudVaultJson) {
    const nlohmann::ordered_json cloud = parseJsonText(cloudVaultJson.toStdString());
    if (!cloud.is_object())
        throw Failure(QStringLiteral("The cloud vault is not a JSON object"));
    const auto value = [&cloud](const char* key) {
        return cloud.contains(key) ? cloud[key] : nlohmann::ordered_json();
    };
    nlohmann::ordered_json envelope;
    envelope["salt"] = value("salt");
    envelope["data"] = value("encryptedData");
    envelope["version"] = value("version");
    envelope["createdAt"] = value("createdAt");
    envelope["lastModified"] = value("lastModified");
    return VaultEnvelope::fromJson(envelope);
}

} // namespace

void RestoreCloudVaultController::setCloudVaultJson(const QString& json) {
    if (m_cloudVaultJson != json) {
        m_cloudVaultJson = json;
        emit cloudVaultJsonChanged();
    }
}

void RestoreCloudVaultController::restoreVault(const QString& masterPassword) {
    if (isLoading() || m_isDeleting)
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
        unlocked = installAndUnlock(masterPassword);
    } catch (const Failure& failure) {
        setErrorMessage(QStringLiteral("Failed to restore vault: ") + failure.textForm());
        setLoading(false);
        return;
    }
    if (unlocked) {
        NavigatorKey::instance().replaceNamed(QStringLiteral("/home"));
        return;
    }
    setErrorMessage(QStringLiteral("Incorrect master password. Please try again."));
    setLoading(false);
    emit passwordRejected();
}

bool RestoreCloudVaultController::installAndUnlock(const QString& masterPassword) {
    VaultService& vault = m_services.vault();
    const VaultEnvelope envelope = envelopeOf(m_cloudVaultJson);
    if (vault.vaultExists()) {
        // An earlier local vault is only replaced by a copy the password opens: a
        // mistyped password must not cost it.
        return vault.installVault(envelope, masterPassword);
    }
    // With no local vault the cloud copy becomes the local vault right away, so a
    // later attempt (here or on the unlock screen) can open it.
    VaultFile(vault.getVaultFile()).writeEnvelope(envelope);
    return vault.unlockVault(masterPassword);
}

void RestoreCloudVaultController::skipRestore() {
    if (isLoading() || m_isDeleting)
        return;
    NavigatorKey::instance().replaceNamed(QStringLiteral("/vaultCheck"));
}

QCoro::Task<> RestoreCloudVaultController::_deleteCloudVaultAndReset() {
    if (isLoading() || m_isDeleting)
        co_return;
    QPointer<RestoreCloudVaultController> self(this);
    AppServices services = m_services;
    setDeleting(true);
    QString failureText;
    try {
        // Deleted (true) and "there was none" (false) both leave no cloud vault.
        co_await services.sync().deleteCloudVault();
    } catch (const Failure& failure) {
        failureText = failure.textForm();
    }
    if (!self)
        co_return;
    setDeleting(false);
    auto& navigator = NavigatorKey::instance();
    if (!failureText.isEmpty()) {
        navigator.showError(QStringLiteral("Failed to delete cloud vault: ") + failureText);
        co_return;
    }
    navigator.showSuccess(QStringLiteral("Cloud vault deleted. You can now create a new vault."));
    navigator.replaceNamed(QStringLiteral("/vaultCheck"));
}

void RestoreCloudVaultController::setDeleting(bool deleting) {
    if (m_isDeleting != deleting) {
        m_isDeleting = deleting;
        emit isDeletingChanged();
    }
}

} // namespace velnor
