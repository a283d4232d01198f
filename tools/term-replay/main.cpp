// velnor-term-replay FILE [--cols N] [--rows N]
//
// Feeds the bytes of FILE to the terminal model the way remote output arrives
// (in network-sized chunks) and prints the resulting screen, one line per row
// with trailing spaces removed. Used for recorded-screen tests and to debug
// what a captured byte stream does to the emulator.
#include "terminal/TerminalModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: velnor-term-replay FILE [--cols N] [--rows N]\n", stderr);
    return 2;
}

bool parsePositive(const QString& text, int& out) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 10000)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString path;
    int cols = 80;
    int rows = 24;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--cols" || arg == "--rows") {
            if (i + 1 >= args.size() || !parsePositive(args[i + 1], arg == "--cols" ? cols : rows))
                return usage();
            ++i;
        } else if (path.isEmpty() && !arg.startsWith("--")) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.isEmpty())
        return usage();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velnor-term-replay: %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }

    velnor::TerminalModel model(rows, cols);
    constexpr qint64 kChunk = 16384;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        model.write(chunk);
    }

    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    for (const QString& line : model.screenLines())
        out << line << '\n';
    return 0;
}
