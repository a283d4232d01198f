/*
 * Implements "create". It takes FILE, a required --password-file and an optional --document. It
 * refuses to overwrite an existing FILE, reads the password, and starts from a new empty document
 * or one parsed from the given JSON. It then derives a key from the password and a fresh salt and
 * writes the sealed envelope to FILE.
 */
#include "Command.h"
#include "CommandLine.h"
#include "Failure.h"
#include "crypto/VaultCipher.h"
#include "vault/JsonText.h"
#include "vault/VaultCodec.h"
#include "vault/VaultFile.h"

#include <QDateTime>
#include <QFile>

namespace velnor::vaulttool {

int runCreate(const QStringList& arguments) {
    // Exactly one positional argument, FILE; both options take a value.
    const ParsedArguments parsed =
        parseArguments(arguments, {QStringLiteral("password-file"), QStringLiteral("document")}, 1);
    if (!parsed.has(QStringLiteral("password-file")))
        throw UsageError(QStringLiteral("--password-file is required"));
    const VaultFile file(parsed.positional[0]);
    // A typo in FILE must not cost someone the vault that is already there.
    if (QFile::exists(file.path()))
        throw Failure(
            QStringLiteral("%1 already exists; remove it first to replace it").arg(file.path()));

    const SecretBytes password = readPasswordFile(parsed.option(QStringLiteral("password-file")));
    // A single timestamp is used for the new document and for both times passed to sealDocument.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    VaultDocument document = VaultDocument::createNew(now);
    if (parsed.has(QStringLiteral("document"))) {
        // The JSON text is capped at kMaxJsonTextSize, replaces the new document and is cleansed
        // once parsed.
        QByteArray text = readWholeFile(parsed.option(QStringLiteral("document")),
                                        static_cast<qint64>(kMaxJsonTextSize));
        document = VaultDocument::parse({text.constData(), static_cast<std::size_t>(text.size())});
        cleanse(text);
    }

    // A new salt for each vault means the same password gives a different key each time.
    const QString salt = VaultCipher::generateSalt();
    const SecretBytes key = VaultCipher::deriveKey(password, salt);
    file.writeEnvelope(sealDocument(document, key, salt, now, now));
    document.wipe();
    return kSuccess;
}

} // namespace velnor::vaulttool
