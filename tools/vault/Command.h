#pragma once

#include <QStringList>
#include <span>

namespace velnor::vaulttool {

// Exit statuses of velnor-vault: 1 for a wrong password, a damaged or unreadable
// file and every other failure of the work itself; 2 when the command line is wrong.
enum ExitStatus : int { kSuccess = 0, kFailure = 1, kUsageError = 2 };

// One subcommand. `run` gets the arguments after the subcommand's name, writes its
// result to stdout and throws UsageError or velnor::Failure; main() turns those
// into a message on stderr and the exit status. Adding a subcommand means one
// source file with its run function and one line in CommandTable.cpp.
struct Command {
    const char* name;
    const char* synopsis; // arguments, as shown in the usage text
    const char* summary;
    int (*run)(const QStringList& arguments);
};

std::span<const Command> commands();

int runInfo(const QStringList& arguments);
int runDecrypt(const QStringList& arguments);
int runCreate(const QStringList& arguments);
int runMerge(const QStringList& arguments);
int runSync(const QStringList& arguments);

} // namespace velnor::vaulttool
