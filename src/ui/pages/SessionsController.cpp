/*
 * Fetches the account's signed-in sessions into a QVariant list for the sessions sheet, and
 * revokes one or all of them through AuthService. The constructor starts loadSessions at once, so
 * isLoading begins true and turns false once that first fetch settles, whichever way it ends. Each
 * coroutine keeps a QPointer to itself and checks it after its await, so a sheet closed
 * mid-request just drops the result.
 */
#include "SessionsController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "account/AuthService.h"
#include "account/Session.h"

#include <QPointer>

namespace velnor {

// Matching is by substring of the lower-cased type, and rules are tried in order. "Windows Phone"
// becomes "windows phone", which hits "phone" in the first rule and gets "smartphone" before
// "windows" is ever tried. "Smart TV" or an empty type match no word and get "devices".
QString deviceIcon(const QString& deviceType)
{
    struct Rule {
        std::initializer_list<const char*> words;
        const char* icon;
    };
    static const Rule rules[] = {
        {{"android", "ios", "phone"}, "smartphone"},
        {{"macos", "windows", "linux", "computer", "desktop"}, "computer"},
        {{"web"}, "language"},
    };
    const QString type = deviceType.toLower();
    for (const Rule& rule : rules) {
        for (const char* word : rule.words) {
            if (type.contains(QLatin1String(word)))
                return QLatin1String(rule.icon);
        }
    }
    return QStringLiteral("devices");
}

SessionsController::SessionsController(QObject* parent) : SessionsController(AppServices::current().auth(), parent) {}

SessionsController::SessionsController(AuthService& auth, QObject* parent) : QObject(parent), m_auth(auth)
{
    loadSessions();
}

QCoro::Task<> SessionsController::loadSessions()
{
    QPointer<SessionsController> self(this);
    AuthService& auth = m_auth;
    QVariantList sessions;
    QString error;
    try {
        const nlohmann::ordered_json list = co_await auth.getSessions();
        for (const auto& element : list) {
            const Session session = Session::fromJson(element);
            sessions.append(QVariantMap{{QStringLiteral("sessionId"), session.sessionId},
                                        {QStringLiteral("deviceName"), session.deviceName},
                                        {QStringLiteral("deviceType"), session.deviceType},
                                        {QStringLiteral("city"), session.city},
                                        {QStringLiteral("country"), session.country},
                                        {QStringLiteral("isCurrent"), session.isCurrent},
                                        {QStringLiteral("icon"), deviceIcon(session.deviceType)}});
        }
    } catch (const std::exception& failure) {
        error = failureText(failure);
    }
    if (!self)
        co_return;
    if (error.isEmpty()) {
        m_sessions = sessions;
        emit sessionsChanged();
    } else {
        m_errorMessage = error;
        emit errorMessageChanged();
    }
    // Both paths reach this point, so the spinner stops whether the fetch succeeded or failed.
    m_isLoading = false;
    emit isLoadingChanged();
}

QCoro::Task<> SessionsController::logoutSession(QString sessionId)
{
    QPointer<SessionsController> self(this);
    QString error;
    try {
        co_await m_auth.revokeSession(sessionId);
    } catch (const std::exception& failure) {
        error = failureText(failure);
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        emit errorOccurred(QStringLiteral("Failed to revoke session: ") + error);
        co_return;
    }
    const auto before = m_sessions.size();
    m_sessions.removeIf([&](const QVariant& session) {
        return session.toMap().value(QStringLiteral("sessionId")).toString() == sessionId;
    });
    // An id that is not in the list removes nothing and emits no sessionsChanged. The notice still
    // follows, because the server accepted the revocation.
    if (m_sessions.size() != before)
        emit sessionsChanged();
    emit notice(QStringLiteral("Session revoked"));
}

QCoro::Task<> SessionsController::logoutAllSessions()
{
    QPointer<SessionsController> self(this);
    QString error;
    try {
        co_await m_auth.revokeAllSessions();
    } catch (const std::exception& failure) {
        error = failureText(failure);
    }
    if (!self)
        co_return;
    if (!error.isEmpty()) {
        emit errorOccurred(QStringLiteral("Failed to revoke all sessions: ") + error);
        co_return;
    }
    // The local list is left untouched; the sheet is asked to close instead.
    emit closeRequested();
}

} // namespace velnor
