/*
 * Reads two JSON vault texts, local then cloud, each limited to kMaxJsonTextSize bytes, and merges
 * the cloud one into the local one. It prints the merged local document on one line.
 */
#include "Command.h"
#include "CommandLine.h"
#include "sync/VaultMerge.h"
#include "vault/JsonText.h"

namespace velnor::vaulttool {

int runMerge(const QStringList& arguments) {
    const ParsedArguments parsed = parseArguments(arguments, {}, 2);
    const QByteArray localText = readWholeFile(parsed.positional[0], kMaxJsonTextSize);
    const QByteArray cloudText = readWholeFile(parsed.positional[1], kMaxJsonTextSize);
    nlohmann::ordered_json local = parseJsonText(localText.toStdString());
    const nlohmann::ordered_json cloud = parseJsonText(cloudText.toStdString());
    // The local document is changed in place and the cloud one only read, so swapping the two
    // arguments changes the result.
    _mergeVaults(local, cloud);
    printLine(local.dump());
    return kSuccess;
}

} // namespace velnor::vaulttool
