/*
 * Implements the inactivity lock with a one-shot precise timer. The constructor starts the timer
 * when the vault is already unlocked, and afterwards the vault's unlockedStateChanged signal
 * starts it on unlock and stops it on lock. An event filter on the item's window restarts the
 * timer on each pointer event while the vault is unlocked. itemChange moves that filter when the
 * item changes window. When the timer expires, the stored action runs only if the vault is still
 * unlocked.
 */
#include "SessionManager.h"

#include "NavigatorKey.h"
#include "vault/VaultService.h"

#include <QEvent>
#include <QQuickWindow>

namespace velnor {
namespace {

bool isPointerActivity(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: // with or without a button held: hover counts too
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

void lockVaultAndShowUnlock(VaultService& vault) {
    vault.lockVault();
    NavigatorKey::instance().resetTo(QStringLiteral("/unlock"));
}

SessionManager::SessionManager(QQuickItem* parent)
    : QQuickItem(parent), m_services(AppServices::current()) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionManager::_handleTimeout);
    VaultService* vault = &m_services.vault();
    // The lambda holds the service pointer taken here, so the default action locks the same vault
    // whose signal is connected below.
    m_onTimeout = [vault] { lockVaultAndShowUnlock(*vault); };
    connect(vault, &VaultService::unlockedStateChanged, this,
            &SessionManager::_onLockStateChanged);
    if (vault->isUnlocked())
        _startTimer();
    // Created straight into a window (not by QML), no scene change reaches the override.
    watchWindow(window());
}

void SessionManager::watchWindow(QQuickWindow* window) {
    // Watch the whole window, popups and dialogs included, not just this item.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // QPointer becomes null when its window is destroyed, so a later call skips removing the
    // filter from a window that no longer exists.
    m_watchedWindow = window;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

void SessionManager::setTimeout(int milliseconds) {
    // An equal value returns early, so timeoutChanged fires only on a real change. A running timer
    // is restarted, so the new interval counts from now. A stopped timer only stores the value for
    // its next start.
    if (milliseconds == m_timer.interval())
        return;
    m_timer.setInterval(milliseconds);
    if (m_timer.isActive())
        _startTimer();
    emit timeoutChanged();
}

void SessionManager::_resetTimer() {
    if (m_services.vault().isUnlocked())
        _startTimer();
}

void SessionManager::_startTimer() { m_timer.start(); }

void SessionManager::_handleTimeout() {
    // The unlocked check covers a timeout that was already due when the vault locked. An empty
    // action is skipped, since calling an empty std::function throws bad_function_call.
    if (m_services.vault().isUnlocked() && m_onTimeout)
        m_onTimeout();
}

void SessionManager::_onLockStateChanged(bool unlocked) {
    if (unlocked)
        _startTimer();
    else
        m_timer.stop();
}

void SessionManager::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange)
        watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

bool SessionManager::eventFilter(QObject* watched, QEvent* event) {
    if (isPointerActivity(event->type()))
        _resetTimer();
    return QQuickItem::eventFilter(watched, event); // never consumes the event
}

} // namespace velnor
