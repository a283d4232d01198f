/*
 * Creates a new vault from the setup form. createVault returns while a creation is pending. It
 * then checks for an empty password, the password rules and a matching confirmation, and stops at
 * the first failure with its message.
 */
#include "SetupVaultController.h"

#include "NavigatorKey.h"
#include "vault/VaultService.h"

namespace velnor {

SetupVaultController::SetupVaultController(QObject* parent) : FormController(parent) {}

void SetupVaultController::createVault(const QString& masterPassword,
                                       const QString& confirmation) {
    // Drops repeated submissions while a creation is under way.
    if (isLoading())
        return;
    setErrorMessage({});
    if (masterPassword.isEmpty()) {
        setErrorMessage(QStringLiteral("Please enter a master password"));
        return;
    }
    if (const QString violation = passwordRuleViolation(masterPassword); !violation.isEmpty()) {
        setErrorMessage(violation);
        return;
    }
    if (confirmation != masterPassword) {
        setErrorMessage(QStringLiteral("Passwords do not match"));
        return;
    }
    setLoading(true);
    try {
        m_services.vault().createVault(masterPassword);
    } catch (const Failure& failure) {
        setErrorMessage(QStringLiteral("Failed to create vault: ") + failure.textForm());
        // Loading is cleared only on failure, so the form can be submitted again.
        setLoading(false);
        return;
    }
    NavigatorKey::instance().replaceNamed(QStringLiteral("/home"));
}

} // namespace velnor
