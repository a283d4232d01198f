#pragma once

#include "AppServices.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <functional>

namespace velnor {

// The inactivity lock. One instance sits around the root navigator for the whole
// run; it watches every pointer event of its window (press, move, release, hover,
// wheel, touch) without consuming any, and while the vault is unlocked each one
// restarts a one-shot timer. When the timer runs out with the vault still unlocked,
// the timeout action runs: by default it locks the vault and leaves "/unlock" as
// the only screen. Keyboard input is deliberately not activity.
class SessionManager : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)

public:
    static constexpr int kDefaultTimeoutMs = 300'000;

    explicit SessionManager(QQuickItem* parent = nullptr);

    int timeout() const { return m_timer.interval(); }
    void setTimeout(int milliseconds);
    // Replaces the lock action (tests observe the time-out this way).
    void setOnTimeout(std::function<void()> action) { m_onTimeout = std::move(action); }
    // Milliseconds until the lock, or -1 while no timer runs.
    int remainingTime() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

    void _resetTimer();
    void _startTimer();
    void _handleTimeout();
    void _onLockStateChanged(bool unlocked);

signals:
    void timeoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);

    AppServices m_services;
    QTimer m_timer;
    QPointer<QQuickWindow> m_watchedWindow;
    std::function<void()> m_onTimeout;
};

// Locks the vault, then (when a navigator exists) makes "/unlock" the only route.
void lockVaultAndShowUnlock(VaultService& vault);

} // namespace velnor
