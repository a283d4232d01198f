#include "RenderJob.h"

#include <QFile>
#include <QQuickWindow>
#include <iostream>

namespace velnor::test {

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
        const QStringList parts = QString::fromLatin1(argv[i]).split(QLatin1Char('x'));
        if (parts.size() == 2)
            job.sizes << QSize(parts[0].toInt(), parts[1].toInt());
    }
    if (job.sizes.isEmpty())
        job.sizes = {{1280, 800}, {800, 600}};
    return job;
}

} // namespace velnor::test
