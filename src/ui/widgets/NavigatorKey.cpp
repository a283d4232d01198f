/*
 * Keeps one process-wide object that holds a weak pointer to a navigator and turns navigation
 * calls into navigationRequested signals, which are dropped while no navigator is attached. attach
 * and detach change that pointer and announce it through hasNavigatorChanged, and
 * reportCurrentRoute caches the route the navigator reports. Snack-bar requests are emitted
 * whether or not a navigator is attached.
 */
#include "NavigatorKey.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace velnor {

NavigatorKey& NavigatorKey::instance() {
    // Allocated once and never deleted, so the reference stays valid even after every QML engine
    // is gone.
    static NavigatorKey* key = new NavigatorKey; // lives as long as the process
    return *key;
}

NavigatorKey* NavigatorKey::create(QQmlEngine*, QJSEngine*) {
    NavigatorKey* key = &instance();
    // Several engines (tests, a restarted window) share the process-wide handle.
    QJSEngine::setObjectOwnership(key, QJSEngine::CppOwnership);
    return key;
}

void NavigatorKey::attach(QObject* navigator) {
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    // QPointer nulls itself when the navigator is destroyed but emits nothing, so this connection
    // is what tells bindings that hasNavigator went false.
    if (navigator)
        connect(navigator, &QObject::destroyed, this, [this] { emit hasNavigatorChanged(); });
    emit hasNavigatorChanged();
}

void NavigatorKey::detach(QObject* navigator) {
    // A detach from a navigator other than the attached one is ignored, so an old navigator going
    // away cannot clear a newer one.
    if (!navigator || m_navigator != navigator)
        return;
    m_navigator = nullptr;
    emit hasNavigatorChanged();
}

void NavigatorKey::reportCurrentRoute(const QString& route) {
    if (m_currentRoute == route)
        return;
    m_currentRoute = route;
    emit currentRouteChanged();
}

void NavigatorKey::pushNamed(const QString& route) { request(Push, route, true, {}); }
void NavigatorKey::replaceNamed(const QString& route) { request(Replace, route, true, {}); }
void NavigatorKey::resetTo(const QString& route) { request(ResetTo, route, true, {}); }

void NavigatorKey::push(const QString& pageUrl, const QVariantMap& properties) {
    request(Push, pageUrl, false, properties);
}

void NavigatorKey::replace(const QString& pageUrl, const QVariantMap& properties) {
    request(Replace, pageUrl, false, properties);
}

void NavigatorKey::pop() { request(Pop, {}, false, {}); }

void NavigatorKey::showSuccess(const QString& text, int durationMs) {
    emit snackBarRequested(text, false, durationMs);
}

void NavigatorKey::showError(const QString& text, int durationMs) {
    emit snackBarRequested(text, true, durationMs);
}

void NavigatorKey::request(Operation operation, const QString& target, bool named,
                           const QVariantMap& properties) {
    if (!hasNavigator())
        return;
    emit navigationRequested(operation, target, named, properties);
}

} // namespace velnor
