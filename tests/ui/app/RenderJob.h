#pragma once

#include <QDir>
#include <QList>
#include <QSize>
#include <QTemporaryDir>
#include <optional>

namespace velnor::test {

// What the screen-rendering tools share: their command line
//   TOOL OUTPUT_DIR [WIDTHxHEIGHT ...]      (default 1280x800 800x600)
// and an offscreen, software-rendered process.
struct RenderJob {
    QDir output;
    QList<QSize> sizes;

    // Call before the QGuiApplication exists. Without a session (CI, a plain root
    // shell) Qt warns about the missing runtime folder; `runtimeDir` stands in for
    // it, so only the screens' own warnings count.
    static void prepareProcess(const QTemporaryDir& runtimeDir);
    // The job, with its output folder made; nothing (and the usage on stderr)
    // when the command line has no output folder.
    static std::optional<RenderJob> fromCommandLine(int argc, char* argv[], const char* toolName);
};

} // namespace velnor::test
