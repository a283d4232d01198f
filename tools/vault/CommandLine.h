#pragma once

#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string_view>

namespace velnor::vaulttool {

// A command line that cannot be carried out as written (exit status 2).
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Positional arguments and "--name value" options. Unknown options, missing
// values, repeated options and a wrong number of positional arguments are
// UsageErrors.
struct ParsedArguments {
    QStringList positional;
    QHash<QString, QString> options;

    QString option(const QString& name) const { return options.value(name); }
    bool has(const QString& name) const { return options.contains(name); }
};

ParsedArguments parseArguments(const QStringList& arguments, const QStringList& valueOptions,
                               qsizetype positionalCount);

// The password file's content with one trailing newline removed, if present.
SecretBytes readPasswordFile(const QString& path);

// A whole file, refused (Failure) when it cannot be read or is larger than maxSize.
QByteArray readWholeFile(const QString& path, qint64 maxSize);

// Writes the text and a newline to stdout; throws Failure when stdout fails.
void printLine(std::string_view text);

} // namespace velnor::vaulttool
