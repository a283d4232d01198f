/*
 * Decrypts the vault file named by the one positional argument with the password read from
 * --password-file, and prints the whole document as compact JSON on standard output. The key is
 * derived from the password and the salt stored in the file's own envelope, so the envelope is
 * read before anything is decrypted. After printing, the text copy is cleansed and the document
 * wiped.
 */
#include "Command.h"
#include "CommandLine.h"
#include "Failure.h"
#include "crypto/VaultCipher.h"
#include "vault/VaultCodec.h"
#include "vault/VaultFile.h"

namespace velnor::vaulttool {

int runDecrypt(const QStringList& arguments) {
    const ParsedArguments parsed = parseArguments(arguments, {QStringLiteral("password-file")}, 1);
    if (!parsed.has(QStringLiteral("password-file")))
        throw UsageError(QStringLiteral("--password-file is required"));
    const SecretBytes password = readPasswordFile(parsed.option(QStringLiteral("password-file")));
    const VaultEnvelope envelope = VaultFile(parsed.positional[0]).readEnvelope();
    // A wrong password and damaged data look the same to the cipher; say both.
    VaultDocument document = [&] {
        try {
            // Any Failure from key derivation or opening is rethrown with its text kept inside the
            // combined message.
            return openDocument(envelope, VaultCipher::deriveKey(password, envelope.salt));
        } catch (const Failure& failure) {
            throw Failure(QStringLiteral("Wrong password or damaged vault file (%1)")
                              .arg(failure.textForm()));
        }
    }();
    std::string text = document.toCompactJson();
    printLine(text);
    cleanse(text);
    document.wipe();
    return kSuccess;
}

} // namespace velnor::vaulttool
