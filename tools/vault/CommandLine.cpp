/*
 * Command-line and I/O helpers shared by the velnor-vault subcommands. parseArguments splits the
 * arguments into positionals and "--name value" options taken from an allowed list. readWholeFile
 * loads a file up to a size cap, and readPasswordFile builds on it. printLine writes one line to
 * stdout. Faults in the command line are thrown as UsageError, and faults in reading or writing as
 * Failure.
 */
#include "CommandLine.h"

#include "Failure.h"

#include <QFile>
#include <cstdio>

namespace velnor::vaulttool {

ParsedArguments parseArguments(const QStringList& arguments, const QStringList& valueOptions,
                               qsizetype positionalCount) {
    ParsedArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Anything not starting with "--" is positional, including "-x" and a lone "-".
        if (!argument.startsWith(QLatin1String("--"))) {
            parsed.positional.append(argument);
            continue;
        }
        // Allowed names are given without the dashes; a bare "--" gives an empty name.
        const QString name = argument.mid(2);
        if (!valueOptions.contains(name))
            throw UsageError(QStringLiteral("unknown option %1").arg(argument));
        if (i + 1 >= arguments.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(argument));
        if (parsed.options.contains(name))
            throw UsageError(QStringLiteral("%1 is given twice").arg(argument));
        // The next argument is always taken as the value, even when it starts with "--":
        // "--password-file --document" sets password-file to "--document".
        parsed.options.insert(name, arguments[++i]);
    }
    if (parsed.positional.size() != positionalCount)
        throw UsageError(parsed.positional.size() < positionalCount
                             ? QStringLiteral("FILE is missing")
                             : QStringLiteral("too many arguments"));
    return parsed;
}

QByteArray readWholeFile(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // Reading one byte past maxSize tells an exactly-maxSize file (accepted) from a larger one
    // (refused) without reading it all.
    QByteArray content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (content.size() > maxSize)
        throw Failure(QStringLiteral("%1 is too large").arg(path));
    return content;
}

SecretBytes readPasswordFile(const QString& path) {
    QByteArray content = readWholeFile(path, 64 * 1024);
    qsizetype size = content.size();
    // Only one '\n' is removed: "pw\n\n" leaves "pw\n", and "pw\r\n" leaves "pw\r".
    if (content.endsWith('\n'))
        --size;
    SecretBytes password(content.constData(), static_cast<std::size_t>(size));
    // The plain QByteArray copy is cleansed once the password has been copied into SecretBytes.
    cleanse(content);
    return password;
}

void printLine(std::string_view text) {
    // The flush result is checked too, so a write error held in the buffer is reported here
    // instead of being lost at exit.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
        throw Failure(QStringLiteral("Cannot write to standard output"));
}

} // namespace velnor::vaulttool
