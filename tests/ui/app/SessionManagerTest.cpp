/*
 * Exercises SessionManager, the inactivity lock, in a shown offscreen QQuickWindow. init installs
 * a VaultService in a fresh temporary folder and exposes the window. Each test then makes a
 * manager on the window's content item with a short time-out and checks remainingTime, the vault's
 * lock state and, where a NavigationRecorder exists, the navigations. remainingTime is -1 when no
 * period is running. cleanup destroys the window, then the vault, and then uninstalls the
 * services.
 */
#include "AppServices.h"
#include "NavigationRecorder.h"
#include "SessionManager.h"
#include "vault/VaultService.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

using namespace velnor;

// The inactivity lock in a real (offscreen) window, fed real window events, with
// short time-outs injected.
class SessionManagerTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        m_vault = std::make_unique<VaultService>(m_folder->path());
        // Only the vault service is installed; the auth and sync slots are null.
        AppServices::install({m_vault.get(), nullptr, nullptr});
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(400, 300);
        m_window->show();
        // Events are sent to this window, so it must be exposed first; a failure here fails the
        // test.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window.reset();
        m_vault.reset();
        AppServices::install({});
    }

    void timeoutLocksTheVaultAndLeavesOnlyTheUnlockScreen() {
        // Made before the time-out fires, so the reset to /unlock is recorded.
        test::NavigationRecorder navigator;
        m_vault->createVault(QStringLiteral("Master1!pass"));
        SessionManager* manager = makeManager(50);
        // createVault leaves the vault unlocked, so the period is already running.
        QVERIFY(manager->remainingTime() >= 0);

        // Polls with the event loop running until the 50 ms period ends and the vault locks.
        QTRY_VERIFY(!m_vault->isUnlocked());
        QCOMPARE(navigator.navigationCount(), 1);
        // ResetTo rather than a push, so the unlock screen is the only page left.
        QCOMPARE(navigator.lastNavigation().operation, NavigatorKey::ResetTo);
        QCOMPARE(navigator.lastNavigation().target, QStringLiteral("/unlock"));
        QCOMPARE(manager->remainingTime(), -1);
    }

    void pointerActivityPostponesTheLockButKeysDoNot() {
        m_vault->createVault(QStringLiteral("Master1!pass"));
        // A 60 s period, and each wait below lowers remainingTime by about 250. A restart brings
        // it back near 60000, for example from about 59750 to about 60000, so "> before + 100"
        // tells a restart from plain drift.
        SessionManager* manager = makeManager(60'000);
        const QPoint inside(100, 100);

        // Each kind of pointer event restarts the full period; a key press does not.
        using Send = std::function<void()>;
        const auto mouse = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
            // sendEvent delivers synchronously, so remainingTime can be read right after.
            QMouseEvent event(type, inside, m_window->mapToGlobal(inside), button, held, {});
            QCoreApplication::sendEvent(m_window.get(), &event);
        };
        const std::vector<std::pair<const char*, Send>> activities = {
            {"hover", [&] { mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }},
            {"press", [&] { mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }},
            {"drag", [&] { mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); }},
            {"release", [&] { mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }},
            {"wheel", [&] {
                 // One notch downwards: an angle delta of -120 and no pixel delta.
                 QWheelEvent wheel(inside, m_window->mapToGlobal(inside), {}, {0, -120},
                                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
                 QCoreApplication::sendEvent(m_window.get(), &wheel);
             }},
        };
        for (const auto& [name, send] : activities) {
            QTest::qWait(250);
            const int before = manager->remainingTime();
            send();
            QVERIFY2(manager->remainingTime() > before + 100, name);
        }

        QTest::qWait(250);
        const int beforeKey = manager->remainingTime();
        QTest::keyClick(m_window.get(), Qt::Key_A);
        // A key press must not raise the remaining time, and the vault stays open.
        QVERIFY(manager->remainingTime() <= beforeKey);
        QVERIFY(m_vault->isUnlocked());
    }

    void nothingRunsWhileTheVaultIsLocked() {
        int timeouts = 0;
        // No vault exists, so the vault is locked and pointer movement must not start a period.
        SessionManager* manager = makeManager(50);
        manager->setOnTimeout([&] { ++timeouts; });
        QTest::mouseMove(m_window.get(), {10, 10});
        QCOMPARE(manager->remainingTime(), -1);

        // Unlocking later starts the period, as creation does.
        m_vault->createVault(QStringLiteral("Master1!pass"));
        // Creating the vault unlocks it, and that starts the period just as a later manager would.
        QVERIFY(manager->remainingTime() >= 0);
        // The callback runs once when the 50 ms period ends.
        QTRY_COMPARE(timeouts, 1);
    }

    void lockingAnotherWayCancelsThePendingLock() {
        test::NavigationRecorder navigator;
        m_vault->createVault(QStringLiteral("Master1!pass"));
        int timeouts = 0;
        SessionManager* manager = makeManager(150);
        manager->setOnTimeout([&] { ++timeouts; });

        m_vault->lockVault(); // as sign-out or a vault deletion would
        // Locking cancels the running period at once.
        QCOMPARE(manager->remainingTime(), -1);
        // The wait is well past the 150 ms time-out, so neither the callback nor a navigation
        // happened.
        QTest::qWait(400);
        QCOMPARE(timeouts, 0);
        QCOMPARE(navigator.navigationCount(), 0);
    }

private:
    // Tests call this either after createVault or before it, so both orders must start the period.
    SessionManager* makeManager(int timeoutMs) {
        auto* manager = new SessionManager(m_window->contentItem());
        manager->setTimeout(timeoutMs);
        return manager;
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<VaultService> m_vault;
    std::unique_ptr<QQuickWindow> m_window;
};

QTEST_MAIN(SessionManagerTest)
#include "SessionManagerTest.moc"
