#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velnor {

class AuthService;
class VaultService;

// The profile page: the account's e-mail address, the service's web pages,
// sign-out and account deletion. Both of the last two remove the local vault
// file and leave the sign-in screen as the only route.
class ProfileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Empty while unknown (no access token, or an expired one).
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userEmailChanged)
    Q_PROPERTY(QString securityUrl READ securityUrl CONSTANT)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
    Q_PROPERTY(QString supportUrl READ supportUrl CONSTANT)

public:
    explicit ProfileController(QObject* parent = nullptr);
    ProfileController(AuthService& auth, VaultService& vault, QObject* parent = nullptr);

    QString userEmail() const { return m_userEmail; }
    static QString securityUrl();
    static QString termsUrl();
    static QString privacyUrl();
    static QString supportUrl();

    QCoro::Task<> loadUserEmail();
    QCoro::Task<> logoutAndForget();
    QCoro::Task<> deleteAccountAndVault();

    Q_INVOKABLE void logout() { logoutAndForget(); }
    // Runs after the view's confirmation dialog answered yes.
    Q_INVOKABLE void deleteAccount() { deleteAccountAndVault(); }
    // Opens a web page or a mailto: link with the desktop's handler; a link
    // nothing can open is ignored.
    Q_INVOKABLE void launchUrl(const QString& link);

signals:
    void userEmailChanged();
    void errorOccurred(const QString& message);

private:
    // The account step (sign-out or deletion), then this device forgets the vault
    // and goes to sign-in; a failure is reported after the prefix and changes nothing more.
    QCoro::Task<> leaveAccount(QCoro::Task<> accountStep, QString failurePrefix);
    void leaveForSignIn();

    AuthService& m_auth;
    VaultService& m_vault;
    QString m_userEmail;
};

} // namespace velnor
