// velnor-vault: inspect, decrypt and create vault files from the command line.
#include "Command.h"
#include "CommandLine.h"
#include "Failure.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace velnor::vaulttool;

// Builds the help from the command table: a synopsis line and an indented summary line for each
// command.
std::string usageText() {
    std::string text = "usage:\n";
    for (const Command& command : commands())
        text += std::string("  velnor-vault ") + command.name + " " + command.synopsis +
                "\n      " + command.summary + "\n";
    text += "The password is the password file's content without one trailing newline.\n";
    return text;
}

void complain(const std::string& message) {
    std::fprintf(stderr, "velnor-vault: %s\n", message.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Asking for help prints to standard output and succeeds, while giving no command prints the
    // same text to standard error and returns kUsageError.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(usageText().c_str(), stdout);
        return kSuccess;
    }
    if (argc < 2) {
        std::fputs(usageText().c_str(), stderr);
        return kUsageError;
    }
    const Command* chosen = nullptr;
    // There is no break, so if two commands shared a name, the last one in the table would be
    // chosen.
    for (const Command& command : commands())
        if (std::strcmp(argv[1], command.name) == 0)
            chosen = &command;
    if (!chosen) {
        complain(std::string("unknown command \"") + argv[1] + "\"");
        std::fputs(usageText().c_str(), stderr);
        return kUsageError;
    }

    QStringList arguments;
    // Everything after the command name is converted from the local 8-bit encoding and passed on.
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // A UsageError returns kUsageError and repeats the chosen command's synopsis, while a Failure
    // or any other std::exception returns kFailure with its message only.
    try {
        return chosen->run(arguments);
    } catch (const UsageError& error) {
        complain(error.what());
        std::fprintf(stderr, "usage: velnor-vault %s %s\n", chosen->name, chosen->synopsis);
        return kUsageError;
    } catch (const velnor::Failure& failure) {
        // The bare message: "Exception: " suits a screen's error box, not a terminal.
        complain(failure.message().toStdString());
        return kFailure;
    } catch (const std::exception& error) {
        complain(error.what());
        return kFailure;
    }
}
