#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velnor {

class AuthService;

// The Material icon for a device type: phone, computer, globe or the generic
// devices icon, by the first matching word of the lower-cased type.
QString deviceIcon(const QString& deviceType);

// The active sessions sheet: the account's signed-in devices, with revocation
// of one or all of them. The list is fetched once per opening.
class SessionsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Maps with sessionId, deviceName, deviceType, city, country, isCurrent, icon.
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY sessionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit SessionsController(QObject* parent = nullptr);
    explicit SessionsController(AuthService& auth, QObject* parent = nullptr);

    QVariantList sessions() const { return m_sessions; }
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }

    QCoro::Task<> loadSessions();
    QCoro::Task<> logoutSession(QString sessionId);
    QCoro::Task<> logoutAllSessions();
    Q_INVOKABLE void revoke(const QString& sessionId) { logoutSession(sessionId); }
    Q_INVOKABLE void revokeAll() { logoutAllSessions(); }

signals:
    void sessionsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    // A plain notice ("Session revoked").
    void notice(const QString& message);
    void errorOccurred(const QString& message);
    // Every session was revoked: the sheet closes.
    void closeRequested();

private:
    AuthService& m_auth;
    QVariantList m_sessions;
    bool m_isLoading = true;
    QString m_errorMessage;
};

} // namespace velnor
