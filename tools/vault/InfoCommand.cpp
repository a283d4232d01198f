/*
 * Prints a vault file's top-level JSON fields on one line, leaving out "data", after checking that
 * they form a vault envelope.
 */
#include "Command.h"
#include "CommandLine.h"
#include "vault/VaultEnvelope.h"
#include "vault/VaultFile.h"

namespace velnor::vaulttool {

int runInfo(const QStringList& arguments) {
    const ParsedArguments parsed = parseArguments(arguments, {}, 1);
    const VaultFile file(parsed.positional[0]);
    nlohmann::ordered_json fields = file.readJson();
    (void)VaultEnvelope::fromJson(fields); // only a vault file is described
    fields.erase("data");
    // An indent of -1 keeps the output on one line, and the replace handler substitutes invalid
    // UTF-8 instead of throwing.
    printLine(fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return kSuccess;
}

} // namespace velnor::vaulttool
