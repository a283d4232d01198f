#pragma once

#include "FormController.h"
#include "StrengthMeter.h"

#include <QCoroTask>

namespace velnor {

// The sign-in screen: sign-up and sign-in with an e-mail step and a password step,
// the six-digit e-mail verification, and the account password reset. It holds the
// three field texts (the view binds its fields to them) and the step flags; every
// message goes to a red snack bar. After a successful sign-in or verification it
// looks for a cloud vault and replaces itself with the restore screen or "/vaultCheck".
class AuthPageController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool isSignUp READ isSignUp NOTIFY stepChanged)
    Q_PROPERTY(bool passwordStep READ passwordStep NOTIFY stepChanged)
    Q_PROPERTY(bool verificationStep READ verificationStep NOTIFY stepChanged)
    Q_PROPERTY(bool resetFlow READ resetFlow NOTIFY stepChanged)
    Q_PROPERTY(bool resetCodeSent READ resetCodeSent NOTIFY stepChanged)
    Q_PROPERTY(bool newPasswordStep READ newPasswordStep NOTIFY stepChanged)
    Q_PROPERTY(QString title READ title NOTIFY headingChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headingChanged)
    Q_PROPERTY(bool strengthVisible READ strengthVisible NOTIFY strengthVisibleChanged)
    Q_PROPERTY(velnor::StrengthMeter* strength READ strength CONSTANT)

public:
    static inline const QString kRestorePageUrl =
        QStringLiteral("qrc:/qt/qml/Velnor/App/RestoreCloudVaultPage.qml");

    explicit AuthPageController(QObject* parent = nullptr);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString code() const { return m_code; }
    void setEmail(const QString& email);
    void setPassword(const QString& password);
    void setCode(const QString& code);

    bool isSignUp() const { return m_flags.signUp; }
    bool passwordStep() const { return m_flags.passwordStep; }
    bool verificationStep() const { return m_flags.verificationStep; }
    bool resetFlow() const { return m_flags.resetFlow; }
    bool resetCodeSent() const { return m_flags.resetCodeSent; }
    bool newPasswordStep() const { return m_flags.newPasswordStep; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // The meter shows under the password in sign-up mode and the reset flow only.
    bool strengthVisible() const { return m_strengthVisible; }
    StrengthMeter* strength() { return &m_strength; }

    // "Continue" on the e-mail step.
    Q_INVOKABLE void handleEmailSubmit() { _handleEmailSubmit(); }
    // "Create Account" or "Login".
    Q_INVOKABLE void handlePasswordSubmit() { _handlePasswordSubmit(); }
    Q_INVOKABLE void verifyCode() { _verifyCode(); }
    Q_INVOKABLE void changeEmail();
    Q_INVOKABLE void toggleAuthMode();
    Q_INVOKABLE void startForgotPasswordFlow();
    Q_INVOKABLE void cancelForgotPasswordFlow();
    // "Send Reset Code".
    Q_INVOKABLE void handleForgotPasswordSubmit() { _handleForgotPasswordSubmit(); }
    // "Continue" under the reset code (no request: the next step sends the code).
    Q_INVOKABLE void handleResetCodeSubmit();
    // "Reset Password".
    Q_INVOKABLE void handleNewPasswordSubmit() { _handleNewPasswordSubmit(); }
    Q_INVOKABLE void openTermsOfService();
    Q_INVOKABLE void openPrivacyPolicy();

    QCoro::Task<> _handleEmailSubmit();
    QCoro::Task<> _handlePasswordSubmit();
    QCoro::Task<> _verifyCode();
    QCoro::Task<> _handleForgotPasswordSubmit();
    QCoro::Task<> _handleNewPasswordSubmit();
    QCoro::Task<> _checkAndDownloadCloudVault();

signals:
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void stepChanged();
    void headingChanged();
    void strengthVisibleChanged();

private:
    struct Flags {
        bool signUp = true;
        bool passwordStep = false;
        bool verificationStep = false;
        bool resetFlow = false;
        bool resetCodeSent = false;
        bool newPasswordStep = false;
        bool operator==(const Flags&) const = default;
    };

    // Applies new flags and announces whatever they changed.
    void setFlags(const Flags& flags);
    // Recomputes the title and subtitle from the flags and the e-mail text.
    void refreshHeading();
    // The first message of the e-mail check, or an empty text.
    QString emailProblem() const;
    QString trimmedEmail() const { return m_email.trimmed(); }
    QString trimmedCode() const { return m_code.trimmed(); }
    void showError(const QString& message);
    void launchUrl(const QString& url);

    QString m_email;
    QString m_password;
    QString m_code;
    Flags m_flags;
    QString m_title;
    QString m_subtitle;
    bool m_strengthVisible = false;
    StrengthMeter m_strength;
};

} // namespace velnor
