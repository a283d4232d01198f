#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velnor {

// The one handle to the root navigator, for code that is not part of a screen
// (the inactivity lock, sign-out, controllers after an awaited call) and for
// views. The root navigator (NavigatorHost.qml) attaches itself when it is
// created; until then, and after it is gone, every navigation request is dropped,
// so a late continuation can never navigate into a window that no longer exists.
//
// QML: `import Velnor.Widgets` then `NavigatorKey.replaceNamed("/home")`,
// `NavigatorKey.push("qrc:/qt/qml/Velnor/Terminal/TerminalPage.qml", { host: h })`,
// `NavigatorKey.showError("Failed to save host: " + text)`.
// C++: `NavigatorKey::instance().resetTo("/auth")`.
class NavigatorKey : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool hasNavigator READ hasNavigator NOTIFY hasNavigatorChanged)
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY currentRouteChanged)

public:
    enum Operation {
        Push,    // put the target on top of the stack
        Replace, // replace the top of the stack with the target
        ResetTo, // make the target the only entry of the stack
        Pop,     // remove the top of the stack
    };
    Q_ENUM(Operation)

    static constexpr int defaultSnackBarMs = 4000;

    static NavigatorKey& instance();
    static NavigatorKey* create(QQmlEngine*, QJSEngine*);

    bool hasNavigator() const { return !m_navigator.isNull(); }
    // The route name (or page URL) of the top of the stack, as the navigator reports it.
    QString currentRoute() const { return m_currentRoute; }

    Q_INVOKABLE void attach(QObject* navigator);
    Q_INVOKABLE void detach(QObject* navigator);
    Q_INVOKABLE void reportCurrentRoute(const QString& route);

    // Named routes ("/home", "/unlock", ...) resolved by the navigator's route table.
    Q_INVOKABLE void pushNamed(const QString& route);
    Q_INVOKABLE void replaceNamed(const QString& route);
    Q_INVOKABLE void resetTo(const QString& route);
    // A page component by URL, created with the given initial properties.
    Q_INVOKABLE void push(const QString& pageUrl, const QVariantMap& properties = {});
    Q_INVOKABLE void replace(const QString& pageUrl, const QVariantMap& properties = {});
    Q_INVOKABLE void pop();

    Q_INVOKABLE void showSuccess(const QString& text, int durationMs = defaultSnackBarMs);
    Q_INVOKABLE void showError(const QString& text, int durationMs = defaultSnackBarMs);

signals:
    void hasNavigatorChanged();
    void currentRouteChanged();
    // `named` tells whether `target` is a route name or a page URL.
    void navigationRequested(velnor::NavigatorKey::Operation operation, const QString& target,
                             bool named, const QVariantMap& properties);
    void snackBarRequested(const QString& text, bool isError, int durationMs);

private:
    NavigatorKey() = default;
    void request(Operation operation, const QString& target, bool named,
                 const QVariantMap& properties);

    QPointer<QObject> m_navigator;
    QString m_currentRoute;
};

} // namespace velnor
