#pragma once

#include "api/AccountServer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace velnor::accountd {

struct CommandLine {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8787;
    std::string databaseUrl; // default: sqlite under the data folder
    std::string mail = "log";
    std::string mailFrom = "no-reply@localhost";
    std::string jwtSecretFile; // default: under the data folder
    bool showHelp = false;
    ServerSettings server; // everything but the token secret
};

class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `arguments` excludes the program name. `dataFolder` holds the defaults:
// $XDG_DATA_HOME/velnor-accountd or ~/.local/share/velnor-accountd.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& dataFolder);
std::string defaultDataFolder();
const char* usageText();

} // namespace velnor::accountd
