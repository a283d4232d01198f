#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace velnor {

class SyncStatusBubbleKey;

// The state of the one sync indicator shown in the header of the hosts, keys
// and snips pages. It outlives a switch between those pages (the pages share it
// through `globalKey()`), so a running sync, its reset timer and the listeners
// carry over to the page that is shown next.
class SyncStatusBubbleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through SyncStatusBubble")
    Q_PROPERTY(SyncState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
    Q_PROPERTY(QColor background READ background NOTIFY stateChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY stateChanged)

public:
    enum class SyncState { notSynced, tapToSync, syncing, synced, failed };
    Q_ENUM(SyncState)

    using SyncRunner = std::function<QCoro::Task<>()>;
    using Listener = std::function<void()>;

    static constexpr int defaultResetIntervalMs = 10'000;

    // The handle through which pages find the indicator currently on screen.
    static SyncStatusBubbleKey& globalKey();

    explicit SyncStatusBubbleState(SyncRunner runSync, QObject* parent = nullptr);

    SyncState state() const { return m_state; }
    bool isSyncing() const { return m_state == SyncState::syncing; }
    QString label() const;
    QString icon() const;
    QColor background() const;

    // Adds a reload callback owned by `owner`; it is called after each sync
    // that succeeded, in registration order.
    void addSyncCompleteListener(const QObject* owner, Listener listener);
    // Removes the first callback that `owner` registered.
    void removeSyncCompleteListener(const QObject* owner);
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

    Q_INVOKABLE void handleTap();
    // Runs one sync and settles the state; does nothing more once the indicator
    // is gone by the time the sync ends.
    QCoro::Task<> performSync();

    void setResetInterval(int milliseconds) { m_resetTimer.setInterval(milliseconds); }

signals:
    void stateChanged();
    void passwordMismatch();

private:
    void setState(SyncState state);

    struct Entry {
        const QObject* owner;
        Listener listener;
    };

    SyncRunner m_runSync;
    SyncState m_state = SyncState::notSynced;
    QTimer m_resetTimer;
    std::vector<Entry> m_listeners;
};

// The process-wide handle to the indicator on screen. A bubble view attaches
// when it appears and detaches when it goes; the state is discarded only when
// no bubble has re-attached by the time the event loop comes round, which is
// what lets it move from the page being left to the page being shown.
class SyncStatusBubbleKey : public QObject {
    Q_OBJECT

public:
    // Runs the app's sync service (the one installed in AppServices at the time).
    SyncStatusBubbleKey();

    // The indicator currently shown, or null.
    SyncStatusBubbleState* currentState() const { return m_state; }

    SyncStatusBubbleState* attach();
    void detach();

    // How the indicator runs a sync; tests install a scripted one.
    void setSyncRunner(SyncStatusBubbleState::SyncRunner runner) { m_runner = std::move(runner); }
    void setResetInterval(int milliseconds) { m_resetIntervalMs = milliseconds; }

private:
    void discardIfUnused();

    QPointer<SyncStatusBubbleState> m_state;
    int m_attached = 0;
    SyncStatusBubbleState::SyncRunner m_runner;
    int m_resetIntervalMs = SyncStatusBubbleState::defaultResetIntervalMs;
};

} // namespace velnor
