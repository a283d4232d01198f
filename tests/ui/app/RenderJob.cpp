/*
 * Implements RenderJob: process setup before the application exists, command-line parsing, and one
 * process-wide problem list. Both the installed Qt message handler and explicit problem() calls
 * add to that list, and finish() turns it into the exit status. The list is a function-local
 * static, so every RenderJob and the free handler share it.
 */
#include "RenderJob.h"

#include <QFile>
#include <QQuickWindow>
#include <iostream>

namespace velnor::test {

namespace {

QStringList& problems() {
    static QStringList list;
    return list;
}

// Debug and info messages are only echoed; every other type also becomes a problem.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        problems() << message;
    std::cerr << qPrintable(message) << "\n";
}

} // namespace

void RenderJob::prepareProcess(const QTemporaryDir& runtimeDir) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::optional<RenderJob> RenderJob::fromCommandLine(int argc, char* argv[], const char* toolName) {
    if (argc < 2) {
        std::cerr << "usage: " << toolName << " OUTPUT_DIR [WIDTHxHEIGHT ...]\n";
        return std::nullopt;
    }
    RenderJob job{QDir(QString::fromLocal8Bit(argv[1])), {}};
    QDir().mkpath(job.output.path());
    for (int i = 2; i < argc; ++i) {
        // Each size argument is split on 'x', and any argument without exactly two parts is
        // skipped. "1280x800" gives 1280×800, "abc" is skipped, and "axb" gives 0×0 because toInt
        // returns 0 for non-numbers.
        const QStringList parts = QString::fromLatin1(argv[i]).split(QLatin1Char('x'));
        if (parts.size() == 2)
            job.sizes << QSize(parts[0].toInt(), parts[1].toInt());
    }
    // The defaults apply only when no argument gave a size.
    if (job.sizes.isEmpty())
        job.sizes = {{1280, 800}, {800, 600}};
    return job;
}

void RenderJob::collectWarnings() {
    qInstallMessageHandler(recordWarning);
}

void RenderJob::problem(const QString& what) {
    problems() << what;
    std::cerr << qPrintable(what) << "\n";
}

void RenderJob::save(QQuickWindow& window, const QString& name, QSize size) {
    const QString file = output.filePath(
        QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    if (window.grabWindow().save(file))
        ++written;
    else
        problem(QStringLiteral("render: could not write ") + file);
}

int RenderJob::finish() const {
    std::cout << written << " screens written to " << qPrintable(output.path()) << "\n";
    if (problems().isEmpty())
        return 0;
    for (const QString& what : problems())
        std::cerr << qPrintable(what) << "\n";
    std::cerr << problems().size() << " problem(s) while rendering\n";
    return 1;
}

} // namespace velnor::test
