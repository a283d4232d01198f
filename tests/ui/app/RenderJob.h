#pragma once

#include <QDir>
#include <QList>
#include <QSize>
#include <QTemporaryDir>
#include <optional>

class QQuickWindow;

namespace velnor::test {

// What the screen-rendering tools share: their command line
//   TOOL OUTPUT_DIR [WIDTHxHEIGHT ...]      (default 1280x800 800x600)
// an offscreen, software-rendered process, the PNG files and the list of
// problems (any Qt warning counts as one) that decides the exit status.
struct RenderJob {
    QDir output;
    QList<QSize> sizes;
    int written = 0;

    // Call before the QGuiApplication exists. Without a session (CI, a plain root
    // shell) Qt warns about the missing runtime folder; `runtimeDir` stands in for
    // it, so only the screens' own warnings count.
    static void prepareProcess(const QTemporaryDir& runtimeDir);
    // The job, with its output folder made; nothing (and the usage on stderr)
    // when the command line has no output folder.
    static std::optional<RenderJob> fromCommandLine(int argc, char* argv[], const char* toolName);

    // From now on every Qt warning is a problem (and is echoed on stderr).
    static void collectWarnings();
    static void problem(const QString& what);

    // Writes the window as OUTPUT_DIR/NAME-WxH.png.
    void save(QQuickWindow& window, const QString& name, QSize size);
    // Reports what was written and every problem; the exit status, 0 only without problems.
    int finish() const;
};

} // namespace velnor::test
