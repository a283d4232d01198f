/*
 * Backs the profile page: fetches the account's e-mail address on construction, serves link
 * targets fixed at build time, and runs sign-out or account deletion. Both of the last two go
 * through leaveAccount, which awaits the account step, deletes the local vault and only then
 * resets navigation to sign-in. Each coroutine holds a QPointer to the controller so it can finish
 * after the page is gone without touching it.
 */
#include "ProfileController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "NavigatorKey.h"
#include "account/AuthService.h"
#include "vault/VaultService.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace velnor {

ProfileController::ProfileController(QObject* parent)
    : ProfileController(AppServices::current().auth(), AppServices::current().vault(), parent)
{
}

ProfileController::ProfileController(AuthService& auth, VaultService& vault, QObject* parent)
    : QObject(parent), m_auth(auth), m_vault(vault)
{
    // Started without awaiting; the address arrives later through userEmailChanged.
    loadUserEmail();
}

// The targets are build-time macros, which is why the QML properties can be CONSTANT.
QString ProfileController::securityUrl() { return QStringLiteral(VELNOR_SECURITY_URL); }
QString ProfileController::termsUrl() { return QStringLiteral(VELNOR_TERMS_URL); }
QString ProfileController::privacyUrl() { return QStringLiteral(VELNOR_PRIVACY_URL); }
QString ProfileController::supportUrl() { return QStringLiteral("mailto:") + QStringLiteral(VELNOR_SUPPORT_EMAIL); }

QCoro::Task<> ProfileController::loadUserEmail()
{
    QPointer<ProfileController> self(this);
    std::optional<QString> email;
    try {
        email = co_await m_auth.getUserEmail();
    } catch (const std::exception&) {
        // An unreadable credential store leaves the address unknown.
    }
    // No signal when the page is gone, the address is unknown, or it has not changed.
    if (!self || !email || *email == m_userEmail)
        co_return;
    m_userEmail = *email;
    emit userEmailChanged();
}

QCoro::Task<> ProfileController::logoutAndForget()
{
    // Sign-out and deletion share leaveAccount and differ only in the account call and the failure
    // prefix.
    return leaveAccount(m_auth.logout(), QStringLiteral("Failed to log out: "));
}

QCoro::Task<> ProfileController::deleteAccountAndVault()
{
    return leaveAccount(m_auth.deleteAccount(), QStringLiteral("Failed to delete account: "));
}

QCoro::Task<> ProfileController::leaveAccount(QCoro::Task<> accountStep, QString failurePrefix)
{
    QPointer<ProfileController> self(this);
    // Held as a local reference so the vault deletion does not go through this object after the
    // await.
    VaultService& vault = m_vault;
    try {
        co_await std::move(accountStep);
        // The vault is deleted only after the account step succeeds; if either throws, navigation
        // does not change.
        vault.deleteVault();
    } catch (const std::exception& error) {
        if (self)
            emit self->errorOccurred(failurePrefix + failureText(error));
        co_return;
    }
    if (self)
        leaveForSignIn();
}

void ProfileController::leaveForSignIn()
{
    // The sign-in screen becomes the only route: "back" cannot return here.
    NavigatorKey::instance().resetTo(QStringLiteral("/auth"));
}

void ProfileController::launchUrl(const QString& link)
{
    // StrictMode rejects malformed links, and a link without a scheme, such as a bare host name,
    // is ignored.
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace velnor
