#include "HostsController.h"
#include "KeysController.h"
#include "PagesTestSupport.h"
#include "SyncStatusBubbleState.h"
#include "sync/PasswordMismatchException.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velnor;
using namespace velnor::test;
using State = SyncStatusBubbleState::SyncState;

namespace {

enum class Outcome { success, networkFailure, passwordMismatch };

// Stands in for the sync: each run waits until the test finishes it.
class ScriptedSync : public QObject {
    Q_OBJECT
public:
    int runs = 0;
    std::function<void()> onSuccess; // what the merge would change in the vault

    SyncStatusBubbleState::SyncRunner runner()
    {
        return [this]() -> QCoro::Task<> {
            ++runs;
            const Outcome outcome = co_await qCoro(this, &ScriptedSync::finish);
            if (outcome == Outcome::networkFailure)
                throw Failure(QStringLiteral("Download failed"));
            if (outcome == Outcome::passwordMismatch)
                throw PasswordMismatchException();
            if (onSuccess)
                onSuccess();
        };
    }

signals:
    void finish(Outcome outcome);
};

class SyncStatusBubble : public ::testing::Test {
protected:
    static constexpr int resetMs = 100;

    SyncStatusBubble()
    {
        key().setSyncRunner(sync.runner());
        key().setResetInterval(resetMs);
    }
    ~SyncStatusBubble() override
    {
        while (attached-- > 0)
            key().detach();
        QCoreApplication::processEvents();
    }

    static SyncStatusBubbleKey& key() { return SyncStatusBubbleState::globalKey(); }
    SyncStatusBubbleState* show()
    {
        ++attached;
        return key().attach();
    }
    void hide()
    {
        --attached;
        key().detach();
    }

    // The awaited signal resumes the sync on the next turn of the event loop.
    void finish(Outcome outcome)
    {
        emit sync.finish(outcome);
        QCoreApplication::processEvents();
    }

    ScriptedSync sync;
    int attached = 0;
};

TEST_F(SyncStatusBubble, SuccessShowsSyncedCallsListenersInOrderThenReturnsToThePrompt)
{
    SyncStatusBubbleState* bubble = show();
    EXPECT_EQ(bubble->state(), State::notSynced);
    EXPECT_EQ(bubble->label(), "Not Synced");
    ASSERT_TRUE(waitUntil([&] { return bubble->state() == State::tapToSync; }));
    EXPECT_EQ(bubble->label(), "Click to Sync");

    QStringList calls;
    QObject first, second;
    bubble->addSyncCompleteListener(&first, [&] { calls << "first"; });
    bubble->addSyncCompleteListener(&second, [&] { calls << "second"; });

    bubble->handleTap();
    bubble->handleTap(); // ignored while syncing
    EXPECT_EQ(bubble->state(), State::syncing);
    EXPECT_EQ(sync.runs, 1);

    finish(Outcome::success);
    EXPECT_EQ(bubble->state(), State::synced);
    EXPECT_EQ(calls, (QStringList{"first", "second"}));
    EXPECT_TRUE(waitUntil([&] { return bubble->state() == State::tapToSync; }));
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(SyncStatusBubble, FailuresSettleWithoutCallingListeners)
{
    SyncStatusBubbleState* bubble = show();
    int reloads = 0;
    QObject page;
    bubble->addSyncCompleteListener(&page, [&] { ++reloads; });
    QSignalSpy mismatch(bubble, &SyncStatusBubbleState::passwordMismatch);

    bubble->handleTap();
    finish(Outcome::networkFailure);
    EXPECT_EQ(bubble->state(), State::failed);
    EXPECT_EQ(bubble->label(), "Failed");
    EXPECT_TRUE(waitUntil([&] { return bubble->state() == State::tapToSync; }));

    bubble->handleTap();
    finish(Outcome::passwordMismatch);
    EXPECT_EQ(bubble->state(), State::tapToSync) << "the prompt comes back at once";
    EXPECT_EQ(mismatch.count(), 1);
    EXPECT_EQ(reloads, 0);
}

TEST_F(SyncStatusBubble, ATapDuringTheResetPeriodCancelsTheOldTimer)
{
    SyncStatusBubbleState* bubble = show();
    bubble->handleTap();
    finish(Outcome::success);
    ASSERT_EQ(bubble->state(), State::synced);

    QTest::qWait(resetMs / 2);
    bubble->handleTap();
    ASSERT_EQ(bubble->state(), State::syncing);
    QTest::qWait(resetMs); // past the moment the first timer was due
    EXPECT_EQ(bubble->state(), State::syncing);
    finish(Outcome::success);
}

TEST_F(SyncStatusBubble, SwitchingListPagesKeepsTheSyncAndReloadsOnlyThePageShown)
{
    TestVault vault;
    auto* hostsPage = new HostsController(vault.vault);
    SyncStatusBubbleState* bubble = show();
    hostsPage->registerSyncListener();
    bubble->handleTap();

    // The hosts page goes and the keys page comes in the same turn of the loop.
    delete hostsPage;
    hide();
    KeysController keysPage(vault.vault);
    EXPECT_EQ(show(), bubble);
    keysPage.registerSyncListener();
    QCoreApplication::processEvents();
    EXPECT_EQ(key().currentState(), bubble);
    EXPECT_EQ(bubble->state(), State::syncing);
    EXPECT_EQ(bubble->listenerCount(), 1) << "the hosts page took its listener with it";

    sync.onSuccess = [&] { vault.vault.addSshKey({{"title", "From the cloud"}}); };
    finish(Outcome::success);
    ASSERT_EQ(keysPage.keys().size(), 1);
    EXPECT_EQ(keysPage.keys()[0].toMap().value("title"), "From the cloud");
}

TEST_F(SyncStatusBubble, LeavingForAPageWithoutIndicatorDropsItButNotTheSync)
{
    SyncStatusBubbleState* bubble = show();
    QPointer<SyncStatusBubbleState> watched(bubble);
    bool reloaded = false;
    QObject page;
    bubble->addSyncCompleteListener(&page, [&] { reloaded = true; });
    bubble->handleTap();

    hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(key().currentState(), nullptr);

    bool synced = false;
    sync.onSuccess = [&] { synced = true; };
    finish(Outcome::success);
    EXPECT_TRUE(synced);
    EXPECT_FALSE(reloaded);

    SyncStatusBubbleState* fresh = show();
    EXPECT_EQ(fresh->state(), State::notSynced);
}

} // namespace

#include "SyncStatusBubbleTest.moc"
