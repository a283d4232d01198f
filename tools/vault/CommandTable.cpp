/*
 * The table of velnor-vault subcommands, each with its name, argument synopsis, one-line summary
 * and run function. commands() hands out a span over a single static array.
 */
#include "Command.h"

namespace velnor::vaulttool {

std::span<const Command> commands() {
    // A function-local static is built once and lives to program exit, so the returned span never
    // dangles.
    static const Command table[] = {
        {"info", "FILE", "print the vault file's fields other than its encrypted data", runInfo},
        {"decrypt", "FILE --password-file PW", "print the decrypted vault document", runDecrypt},
        {"create", "FILE --password-file PW [--document DOC]",
         "write a new vault file holding DOC's JSON object, or an empty vault", runCreate},
        {"merge", "LOCAL.json CLOUD.json",
         "print the document that merging the cloud document into the local one gives", runMerge},
        {"sync", "FILE --password-file PW --server URL --access-token-file TOKEN",
         "sync the vault file with the account's cloud copy once (exit 3: another master password)",
         runSync},
    };
    return table;
}

} // namespace velnor::vaulttool
