// Our terminal in a real window, driven the way a user's session is: the
// terminal screen's controller opens an SshSession to the loopback sshd, remote
// output goes into the TerminalModel and a TerminalView draws it.
//
// Usage:
//   velnor-terminal-bench throughput PORT USER PASSWORD_FILE STAMP_DIR PAYLOAD...
//     For each payload, runs in the remote shell
//       date +%s.%N > STAMP_DIR/start; dd if=PAYLOAD bs=64k status=none; echo; echo <marker>
//     and prints one JSON line {"payload", "seconds"}: from the remote clock
//     stamp (the same machine's clock) to the end of the first frame that
//     showed the marker, i.e. until all output was taken in and drawn.
//   velnor-terminal-bench latency PORT USER PASSWORD_FILE
//     Opens the window titled "velnor-terminal-bench" with a remote loop that
//     redraws the top-left cell with each key typed, and runs until killed;
//     velnor-key-latency-probe does the measuring; standard error shows how
//     long each key took inside this process.

#include "TerminalPageController.h"
#include "FramePacing.h"
#include "TerminalView.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>

namespace {

constexpr int kColumns = 120;
constexpr int kRows = 40;

double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits in the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

class BenchWindow {
public:
    BenchWindow(int port, const QString& user, const QString& password) {
        m_keyTrace.owner = this;
        m_controller.setKnownHostsPath(m_knownHosts.filePath(QStringLiteral("known_hosts")));
        m_controller.setAnimationStepMs(1);
        m_controller.setHost({{"hostname", "127.0.0.1"},
                              {"port", port},
                              {"username", user},
                              {"authMethod", "password"},
                              {"password", password}});

        // Sized so the view fits exactly 120 x 40 cells, as TerminalView measures them.
        const QFontMetricsF metrics(velnor::TerminalView::terminalFont());
        const qreal cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
        const qreal cellHeight = std::round(13 * 1.2);
        m_window.setTitle(QStringLiteral("velnor-terminal-bench"));
        m_window.resize(int(std::ceil(kColumns * cellWidth + cellWidth / 2)),
                        int(kRows * cellHeight + cellHeight / 2));
        m_view.setParentItem(m_window.contentItem());
        m_view.setSize(m_window.size());
        m_view.setController(&m_controller);

        // The render thread holds the GUI thread still while it synchronises,
        // so the model can be read here; the frame synchronised with the
        // marker on screen is on screen at the next swap.
        QObject::connect(
            &m_window, &QQuickWindow::afterSynchronizing, &m_window,
            [this] {
                if (!m_marker.isEmpty() && !m_markerSynced &&
                    m_controller.model().screenLines().join('\n').contains(m_marker))
                    m_markerSynced = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_window, &QQuickWindow::frameSwapped, &m_window,
            [this] {
                if (m_markerSynced && m_markerShownAt == 0)
                    m_markerShownAt = wallClockSeconds();
            },
            Qt::DirectConnection);
    }

    bool connect() {
        m_window.show();
        m_view.forceActiveFocus();
        m_controller.start();
        if (!waitFor([this] { return m_controller.isConnected(); }, 30000)) {
            std::cerr << "not connected: "
                      << m_controller.model().screenLines().join('\n').toStdString() << '\n';
            return false;
        }
        if (m_view.columns() != kColumns || m_view.rows() != kRows) {
            std::cerr << "the view is " << m_view.columns() << " x " << m_view.rows() << '\n';
            return false;
        }
        // The shell's prompt, so the first command is not typed ahead of it.
        return waitFor(
            [this] {
                return m_controller.model()
                    .lineText(m_controller.model().cursor().row)
                    .contains('$');
            },
            10000);
    }

    // Runs `command` in the remote shell; returns when `marker` has been drawn.
    std::optional<double> runUntilDrawn(const QString& command, const QString& marker) {
        m_marker = marker;
        m_markerSynced = false;
        m_markerShownAt = 0;
        m_controller.handleSnipInsert(command + QLatin1Char('\r'));
        if (!waitFor([this] { return m_markerShownAt != 0; }, 120000)) {
            std::cerr << "no " << marker.toStdString() << " on the screen:\n"
                      << m_controller.model().screenLines().join('\n').toStdString() << '\n';
            return std::nullopt;
        }
        return m_markerShownAt.load();
    }

    velnor::TerminalPageController& controller() { return m_controller; }

    // Where a key's time goes inside this process, to read beside the probe's
    // total: per key, on standard error, milliseconds from the key event to the
    // first synchronised frame whose top-left cell shows the echo, and to the
    // swap of that frame. The rest of the probe's figure is X and SSH.
    void traceKeys() {
        m_window.installEventFilter(&m_keyTrace);
        QObject::connect(
            &m_window, &QQuickWindow::afterSynchronizing, &m_window,
            [this] {
                if (m_keyTrace.pressedAt != 0 && m_keyTrace.syncedAt == 0 &&
                    m_controller.model().cell(0, 0).ch != m_keyTrace.cornerBefore)
                    m_keyTrace.syncedAt = wallClockSeconds();
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_window, &QQuickWindow::frameSwapped, &m_window,
            [this] {
                if (m_keyTrace.syncedAt == 0)
                    return;
                std::cerr << "key: synchronised after "
                          << (m_keyTrace.syncedAt - m_keyTrace.pressedAt) * 1e3
                          << " ms, swapped after "
                          << (wallClockSeconds() - m_keyTrace.pressedAt) * 1e3 << " ms\n";
                m_keyTrace.pressedAt = 0;
                m_keyTrace.syncedAt = 0;
            },
            Qt::DirectConnection);
    }

private:
    QTemporaryDir m_knownHosts;
    velnor::TerminalPageController m_controller;
    QQuickWindow m_window;
    velnor::TerminalView m_view;
    QString m_marker;
    std::atomic<bool> m_markerSynced{false};
    std::atomic<double> m_markerShownAt{0};

    struct KeyTrace : QObject {
        BenchWindow* owner = nullptr;
        std::atomic<double> pressedAt{0};
        std::atomic<double> syncedAt{0};
        char32_t cornerBefore = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) {
                cornerBefore = owner->m_controller.model().cell(0, 0).ch;
                syncedAt = 0;
                pressedAt = wallClockSeconds();
            }
            return false;
        }
    } m_keyTrace;
};

int throughput(BenchWindow& window, const QString& stampDir, const QStringList& payloads) {
    const QString stampPath = stampDir + QStringLiteral("/start");
    int runNumber = 0;
    for (const QString& payload : payloads) {
        QFile::remove(stampPath);
        // The shell expands the marker, so the typed command line never matches
        // it; it starts a line of its own, so it never wraps.
        const int token = 1000 + runNumber++;
        const QString command = QStringLiteral("date +%s.%N > %1; dd if=%2 bs=64k status=none; "
                                               "echo; echo velnor-done-$((%3+1))")
                                    .arg(stampPath, payload)
                                    .arg(token);
        const auto shownAt =
            window.runUntilDrawn(command, QStringLiteral("velnor-done-%1").arg(token + 1));
        const double startedAt = readFile(stampPath).trimmed().toDouble();
        if (!shownAt || startedAt == 0) {
            std::cerr << "no result for " << payload.toStdString() << '\n';
            return 1;
        }
        std::cout << "{\"payload\": \"" << QFileInfo(payload).fileName().toStdString()
                  << "\", \"seconds\": " << (*shownAt - startedAt) << "}" << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    velnor::startFramesWithoutIdleWait(); // as the app does
    QGuiApplication app(argc, argv);
    velnor::preferSoftwareRenderingWithoutGpu(); // as the app does
    const QStringList args = app.arguments();
    const bool isThroughput = args.size() >= 7 && args[1] == QLatin1String("throughput");
    const bool isLatency = args.size() == 5 && args[1] == QLatin1String("latency");
    if (!isThroughput && !isLatency) {
        std::cerr << "usage: velnor-terminal-bench throughput PORT USER PASSWORD_FILE STAMP_DIR "
                     "PAYLOAD...\n"
                     "       velnor-terminal-bench latency PORT USER PASSWORD_FILE\n";
        return 2;
    }
    BenchWindow window(args[2].toInt(), args[3], QString::fromUtf8(readFile(args[4])));
    if (!window.connect())
        return 1;
    if (isThroughput)
        return throughput(window, args[5], args.mid(6));

    window.traceKeys();
    // Each key typed replaces the top-left character, so a probe watching that
    // corner sees every key arrive on screen.
    window.controller().handleSnipInsert(QStringLiteral(
        "printf '\\033[H\\033[2J'; while IFS= read -rsn1 c; do printf '\\r%s' \"$c\"; "
        "done\r"));
    return app.exec();
}
