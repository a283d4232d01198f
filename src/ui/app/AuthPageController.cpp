/*
 * Drives the sign-in screen as a small state machine held in Flags. Each submit handler checks the
 * field texts, reports problems through NavigatorKey's error bar, calls AuthService, and on
 * success moves the flags on. Moving the flags in turn recomputes the heading and whether the
 * strength meter shows. The async handlers are QCoro coroutines: they refuse to start while the
 * inherited loading flag is set, set it for their own run, and check through a QPointer after
 * every suspension that the controller still exists. A successful sign-in or e-mail verification
 * ends in _checkAndDownloadCloudVault, which replaces the screen.
 */
#include "AuthPageController.h"

#include "NavigatorKey.h"
#include "PasswordRules.h"
#include "account/AuthService.h"
#include "sync/SyncService.h"

#include <QDesktopServices>
#include <QUrl>
#include <QCoroTimer>
#include <chrono>

#ifndef VELNOR_TERMS_URL
#error "VELNOR_TERMS_URL must be defined by the build"
#endif
#ifndef VELNOR_PRIVACY_URL
#error "VELNOR_PRIVACY_URL must be defined by the build"
#endif

namespace velnor {
namespace {

using namespace std::chrono_literals;

// The short pause before the password field slides open.
constexpr auto kPasswordStepPause = 300ms;

// Shared by the sign-up verification and the reset-code step, and shown whenever the trimmed code
// is not exactly 6 characters long.
const QString kCodeMessage = QStringLiteral("Please enter the 6-digit code");

} // namespace

AuthPageController::AuthPageController(QObject* parent) : FormController(parent) {
    // Flags start in sign-up mode, so a new screen is headed "Create Account". m_title starts
    // empty, so this first call always stores the heading and signals.
    refreshHeading();
}

void AuthPageController::setEmail(const QString& email) {
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
    // The e-mail text appears in the verification and reset-code subtitles, so every edit to it
    // has to rebuild the heading.
    refreshHeading();
}

void AuthPageController::setPassword(const QString& password) {
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    // The meter is updated on every change, even while it is hidden, so it is already current when
    // it becomes visible.
    m_strength.update(password);
    // Example: in sign-in mode, typing "abc" keeps the meter hidden; in sign-up mode the same text
    // shows it. Clearing the field hides it again.
    const bool visible = (m_flags.signUp || m_flags.resetFlow) && !m_password.isEmpty();
    if (visible != m_strengthVisible) {
        m_strengthVisible = visible;
        emit strengthVisibleChanged();
    }
}

void AuthPageController::setCode(const QString& code) {
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

void AuthPageController::setFlags(const Flags& flags) {
    if (flags == m_flags)
        return;
    m_flags = flags;
    // One stepChanged covers all six flag properties, because the QML properties share that
    // signal.
    emit stepChanged();
    refreshHeading();
    // This repeats setPassword's test, because switching into sign-up or the reset flow can show
    // the meter for a password that is already typed.
    const bool visible = (m_flags.signUp || m_flags.resetFlow) && !m_password.isEmpty();
    if (visible != m_strengthVisible) {
        m_strengthVisible = visible;
        emit strengthVisibleChanged();
    }
}

void AuthPageController::refreshHeading() {
    QString title;
    QString subtitle;
    // The order gives the priority: the verification step wins over the reset flow, and the reset
    // flow wins over sign-up.
    if (m_flags.verificationStep) {
        title = QStringLiteral("Verify your email");
        subtitle = QStringLiteral("We sent a 6-digit code to\n") + m_email;
    } else if (m_flags.resetFlow && m_flags.resetCodeSent) {
        title = QStringLiteral("Reset Password");
        subtitle = QStringLiteral("Enter the code sent to\n") + m_email;
    } else if (m_flags.resetFlow) {
        title = QStringLiteral("Reset Password");
        subtitle = QStringLiteral("Enter your email to receive a reset code");
    } else if (m_flags.signUp) {
        title = QStringLiteral("Create Account");
        subtitle = QStringLiteral("Sign up to start using Velnor");
    } else {
        title = QStringLiteral("Welcome Back");
        subtitle = QStringLiteral("Login to access your vault");
    }
    // Returning early keeps headingChanged from firing on the e-mail edits that do not change the
    // text shown, such as those made on the sign-up step.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = title;
    m_subtitle = subtitle;
    emit headingChanged();
}

QString AuthPageController::emailProblem() const {
    // The check runs on the trimmed text, so a pasted address with spaces around it still passes.
    const QString email = trimmedEmail();
    if (email.isEmpty())
        return QStringLiteral("Please enter your email");
    if (!isValidEmail(email))
        return QStringLiteral("Please enter a valid email");
    return {};
}

void AuthPageController::showError(const QString& message) {
    NavigatorKey::instance().showError(message);
}

QCoro::Task<> AuthPageController::_handleEmailSubmit() {
    if (isLoading())
        co_return;
    if (const QString problem = emailProblem(); !problem.isEmpty()) {
        showError(problem);
        co_return;
    }
    // Taken before the pause: if QML destroys the screen during it, the pointer goes null and the
    // code below must not touch members.
    QPointer<AuthPageController> self(this);
    setLoading(true);
    co_await QCoro::sleepFor(kPasswordStepPause);
    if (!self)
        co_return;
    setLoading(false);
    Flags flags = m_flags;
    flags.passwordStep = true;
    // The copy keeps every other flag, so only the password step opens.
    setFlags(flags);
}

QCoro::Task<> AuthPageController::_handlePasswordSubmit() {
    if (isLoading())
        co_return;
    if (m_password.isEmpty()) {
        showError(QStringLiteral("Please enter your password"));
        co_return;
    }
    // Read before the request so the outcome follows the mode at submit time, even if the flags
    // change while the call is pending.
    const bool signUp = m_flags.signUp;
    if (signUp) {
        // The password rules are checked only in sign-up mode; signing in sends any non-empty
        // password.
        if (const QString violation = passwordRuleViolation(m_password); !violation.isEmpty()) {
            showError(violation);
            co_return;
        }
    }
    QPointer<AuthPageController> self(this);
    AuthService& auth = m_services.auth();
    const QString email = trimmedEmail();
    // Copies taken at submit time, so edits made while the request is pending do not change what
    // is sent.
    const QString password = m_password;
    setLoading(true);
    QString failure;
    try {
        if (signUp)
            co_await auth.signup(email, password);
        else
            co_await auth.login(email, password);
    } catch (const std::exception& error) {
        // A Failure gives its own text form; any other exception becomes "Exception: " followed by
        // its message.
        failure = failureText(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showError(failure);
        setLoading(false);
        co_return;
    }
    // After sign-up the server expects the e-mailed code, so the screen moves to the verification
    // step instead of signing in.
    if (signUp) {
        setLoading(false);
        Flags flags = m_flags;
        flags.verificationStep = true;
        setFlags(flags);
        co_return;
    }
    // Loading stays set: the screen is about to be replaced.
    co_await _checkAndDownloadCloudVault();
}

QCoro::Task<> AuthPageController::_verifyCode() {
    if (isLoading())
        co_return;
    // Only the length is checked here. For example " 123456 " trims to 6 characters and passes,
    // while "12345" is refused before any request is made.
    if (trimmedCode().size() != 6) {
        showError(kCodeMessage);
        co_return;
    }
    QPointer<AuthPageController> self(this);
    AuthService& auth = m_services.auth();
    setLoading(true);
    QString failure;
    try {
        co_await auth.verifyEmail(trimmedEmail(), trimmedCode());
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    // Cleared here, before the cloud check, unlike the sign-in path, where loading stays set.
    setLoading(false);
    if (!failure.isEmpty()) {
        showError(failure);
        co_return;
    }
    co_await _checkAndDownloadCloudVault();
}

QCoro::Task<> AuthPageController::_checkAndDownloadCloudVault() {
    QPointer<AuthPageController> self(this);
    SyncService& sync = m_services.sync();
    std::optional<nlohmann::ordered_json> cloudVault;
    try {
        // An empty optional means there is no cloud vault to offer. A thrown error is treated the
        // same way.
        cloudVault = co_await sync.downloadVault();
    } catch (const std::exception&) {
        // No network or a refusal: the vault check decides without the cloud.
        cloudVault.reset();
    }
    if (!self)
        co_return;
    auto& navigator = NavigatorKey::instance();
    if (cloudVault) {
        // The downloaded JSON is passed as text in the restore page's cloudVaultJson property.
        navigator.replace(kRestorePageUrl,
                          {{QStringLiteral("cloudVaultJson"),
                            QString::fromStdString(cloudVault->dump())}});
    } else {
        navigator.replaceNamed(QStringLiteral("/vaultCheck"));
    }
}

void AuthPageController::changeEmail() {
    Flags flags = m_flags;
    flags.verificationStep = false;
    setFlags(flags);
    // The code belongs to the old address, so it is cleared along with the step.
    setCode({});
}

void AuthPageController::toggleAuthMode() {
    // A default Flags resets every step and the reset flow, then flips the mode. For example,
    // going from the password step of sign-in lands on the e-mail step of sign-up.
    Flags flags;
    flags.signUp = !m_flags.signUp;
    setFlags(flags);
    // The old password is cleared, which also hides the meter through setPassword.
    setPassword({});
    setCode({});
    m_strength.clearKeepingColor();
}

void AuthPageController::startForgotPasswordFlow() {
    Flags flags = m_flags;
    flags.resetFlow = true;
    // The other flags, including the sign-up mode, are kept, so cancelling returns to the mode the
    // user left.
    flags.passwordStep = false;
    setFlags(flags);
    setEmail({});
    setCode({});
    setPassword({});
}

void AuthPageController::cancelForgotPasswordFlow() {
    // Turns off every reset-related flag and clears all three fields.
    Flags flags = m_flags;
    flags.resetFlow = false;
    flags.resetCodeSent = false;
    flags.newPasswordStep = false;
    setFlags(flags);
    setEmail({});
    setCode({});
    setPassword({});
}

QCoro::Task<> AuthPageController::_handleForgotPasswordSubmit() {
    if (isLoading())
        co_return;
    if (const QString problem = emailProblem(); !problem.isEmpty()) {
        showError(problem);
        co_return;
    }
    QPointer<AuthPageController> self(this);
    AuthService& auth = m_services.auth();
    setLoading(true);
    QString failure;
    try {
        co_await auth.forgotPassword(trimmedEmail());
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    setLoading(false);
    if (!failure.isEmpty()) {
        showError(failure);
        co_return;
    }
    Flags flags = m_flags;
    // The heading switches to "Enter the code sent to" followed by the e-mail address.
    flags.resetCodeSent = true;
    setFlags(flags);
}

// Makes no server call: the code is only checked for length here and is sent together with the new
// password in _handleNewPasswordSubmit.
void AuthPageController::handleResetCodeSubmit() {
    if (isLoading())
        return;
    if (trimmedCode().size() != 6) {
        showError(kCodeMessage);
        return;
    }
    Flags flags = m_flags;
    flags.newPasswordStep = true;
    setFlags(flags);
}

QCoro::Task<> AuthPageController::_handleNewPasswordSubmit() {
    if (isLoading())
        co_return;
    if (m_password.isEmpty()) {
        showError(QStringLiteral("Please enter your new password"));
        co_return;
    }
    // Unlike sign-in, a new password must always pass the rules.
    if (const QString violation = passwordRuleViolation(m_password); !violation.isEmpty()) {
        showError(violation);
        co_return;
    }
    QPointer<AuthPageController> self(this);
    AuthService& auth = m_services.auth();
    setLoading(true);
    QString failure;
    try {
        // E-mail and code are trimmed, but the password is sent exactly as typed.
        co_await auth.resetPassword(trimmedEmail(), trimmedCode(), m_password);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!self)
        co_return;
    setLoading(false);
    if (!failure.isEmpty()) {
        showError(failure);
        co_return;
    }
    NavigatorKey::instance().showSuccess(
        QStringLiteral("Password reset successful! Please login with your new password."));
    // Clearing the reset flags and fields returns the screen to its e-mail step, ready for a
    // normal sign-in.
    cancelForgotPasswordFlow();
}

void AuthPageController::openTermsOfService() { launchUrl(QStringLiteral(VELNOR_TERMS_URL)); }
void AuthPageController::openPrivacyPolicy() { launchUrl(QStringLiteral(VELNOR_PRIVACY_URL)); }

void AuthPageController::launchUrl(const QString& url) {
    // openUrl returns false when no handler could open the link, and only then is the error shown.
    if (!QDesktopServices::openUrl(QUrl(url)))
        showError(QStringLiteral("Could not open link"));
}

} // namespace velnor
