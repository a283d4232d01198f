#include "terminal/TerminalModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velnor {
namespace {

// Each recording is the raw output of a real program (NAME.bytes) with the
// screen it must leave at 80 x 24 (NAME.screen, trailing spaces removed). The
// bytes are fed in several chunk sizes, because network reads split UTF-8
// characters and escape sequences anywhere.
QString replay(const QByteArray& bytes, qsizetype chunk) {
    TerminalModel model(24, 80);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        model.write(bytes.mid(at, chunk));
    return model.screenLines().join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

TEST(RecordedScreen, EveryRecordingReplaysToItsExpectedScreen) {
    const QDir dir(QStringLiteral(VELNOR_RECORDINGS_DIR));
    const QStringList recordings = dir.entryList({QStringLiteral("*.bytes")}, QDir::Files);
    ASSERT_FALSE(recordings.isEmpty());
    for (const QString& name : recordings) {
        const QString base = QFileInfo(name).completeBaseName();
        const QByteArray bytes = readFile(dir.filePath(name));
        const QString expected = QString::fromUtf8(readFile(dir.filePath(base + ".screen")));
        for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), bytes.size()}) {
            EXPECT_EQ(replay(bytes, chunk).toStdString(), expected.toStdString())
                << base.toStdString() << " fed in chunks of " << chunk;
        }
    }
}

} // namespace
} // namespace velnor
