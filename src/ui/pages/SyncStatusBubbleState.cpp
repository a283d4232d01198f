/*
 * Holds the sync indicator's state machine and the process-wide key that hands one instance from
 * page to page. A tap runs the installed sync runner. Success moves to synced and calls the reload
 * listeners, a password mismatch goes back to the prompt, and anything else shows failed. From
 * synced and failed, the reset timer returns the indicator to the prompt. The key counts attached
 * views and deletes the state only if that count is still zero one event-loop turn after the last
 * detach.
 */
#include "SyncStatusBubbleState.h"

#include "AppServices.h"
#include "Failure.h"
#include "sync/SyncService.h"

#include <algorithm>

namespace velnor {

SyncStatusBubbleKey& SyncStatusBubbleState::globalKey()
{
    // A function-local static, created on first use and shared by every caller in the process.
    static SyncStatusBubbleKey key;
    return key;
}

SyncStatusBubbleState::SyncStatusBubbleState(SyncRunner runSync, QObject* parent)
    : QObject(parent), m_runSync(std::move(runSync))
{
    m_resetTimer.setSingleShot(true);
    m_resetTimer.setInterval(defaultResetIntervalMs);
    connect(&m_resetTimer, &QTimer::timeout, this, [this] { setState(SyncState::tapToSync); });

    // The prompt replaces "Not Synced" once the indicator is up; the context
    // object drops the step when the indicator is discarded first.
    QTimer::singleShot(0, this, [this] {
        if (m_state == SyncState::notSynced)
            setState(SyncState::tapToSync);
    });
}

QString SyncStatusBubbleState::label() const
{
    switch (m_state) {
    case SyncState::notSynced: return QStringLiteral("Not Synced");
    case SyncState::tapToSync: return QStringLiteral("Click") + QStringLiteral(" to Sync");
    case SyncState::syncing: return QStringLiteral("Syncing");
    case SyncState::synced: return QStringLiteral("Synced");
    case SyncState::failed: return QStringLiteral("Failed");
    }
    return {};
}

QString SyncStatusBubbleState::icon() const
{
    // Ligature names of the Material Icons font.
    switch (m_state) {
    case SyncState::notSynced: return QStringLiteral("cloud_off");
    case SyncState::tapToSync:
    case SyncState::syncing: return QStringLiteral("sync");
    case SyncState::synced: return QStringLiteral("cloud_done");
    case SyncState::failed: return QStringLiteral("error_outline");
    }
    return {};
}

QColor SyncStatusBubbleState::background() const
{
    QColor color;
    switch (m_state) {
    case SyncState::notSynced:
    case SyncState::failed: color = QColor(0xFF, 0x52, 0x52); break;
    case SyncState::tapToSync: color = QColor(0x21, 0x96, 0xF3); break;
    case SyncState::syncing: color = QColor(0x9E, 0x9E, 0x9E); break;
    case SyncState::synced: color = QColor(0x4C, 0xAF, 0x50); break;
    }
    color.setAlphaF(0.3f);
    return color;
}

void SyncStatusBubbleState::addSyncCompleteListener(const QObject* owner, Listener listener)
{
    m_listeners.push_back({owner, std::move(listener)});
}

// Owner pointers are only compared, never dereferenced, so an owner in its destructor can still
// remove itself.
void SyncStatusBubbleState::removeSyncCompleteListener(const QObject* owner)
{
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [owner](const Entry& entry) { return entry.owner == owner; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void SyncStatusBubbleState::handleTap()
{
    // Taps during a sync are ignored, so a tap never starts a second sync over a running one.
    if (m_state == SyncState::syncing)
        return;
    performSync();
}

QCoro::Task<> SyncStatusBubbleState::performSync()
{
    // A click on "Synced" or "Failed" must not let the old timer end the new state.
    m_resetTimer.stop();
    setState(SyncState::syncing);

    QPointer<SyncStatusBubbleState> self(this);
    const SyncRunner runSync = m_runSync;
    bool mismatch = false;
    bool succeeded = false;
    try {
        co_await runSync();
        succeeded = true;
    } catch (const Failure& failure) {
        // Only a Failure whose text mentions a different master password counts as a mismatch.
        // Every other exception, including other Failures, ends in failed.
        mismatch = failure.textForm().contains(QLatin1String("different master password"));
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;

    if (succeeded) {
        setState(SyncState::synced);
        // Reloads only read the vault; a copy keeps the walk well-defined even
        // if one of them were to change the list.
        const auto listeners = m_listeners;
        for (const auto& entry : listeners)
            entry.listener();
        // The listeners run page code, so the object is checked again before its timer is touched.
        if (self)
            m_resetTimer.start();
    } else if (mismatch) {
        // No reset timer here, because the prompt is already the resting state.
        setState(SyncState::tapToSync);
        emit passwordMismatch();
    } else {
        setState(SyncState::failed);
        m_resetTimer.start();
    }
}

void SyncStatusBubbleState::setState(SyncState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

SyncStatusBubbleKey::SyncStatusBubbleKey()
    : m_runner([]() -> QCoro::Task<> { co_await AppServices::current().sync().sync(); })
{
}

SyncStatusBubbleState* SyncStatusBubbleKey::attach()
{
    // Every attach raises the count. A view that arrives before the deferred discard runs finds
    // the old state still here and takes it over, along with its running sync and listeners.
    ++m_attached;
    if (!m_state) {
        m_state = new SyncStatusBubbleState(m_runner, this);
        // The interval set on the key is applied only when a new state is created.
        m_state->setResetInterval(m_resetIntervalMs);
    }
    return m_state;
}

void SyncStatusBubbleKey::detach()
{
    if (m_attached > 0)
        --m_attached;
    if (m_attached == 0)
        QTimer::singleShot(0, this, [this] { discardIfUnused(); });
}

void SyncStatusBubbleKey::discardIfUnused()
{
    // The count is checked again because a view may have attached after the discard was queued.
    if (m_attached == 0 && m_state)
        delete m_state.data();
}

} // namespace velnor
