/*
 * Turns the server's argument list into a CommandLine, filling defaults and refusing bad input
 * with a UsageError whose text is meant for the person at the terminal. parseCommandLine walks the
 * flags in order. Each flag that takes a value consumes the next argument, numbers pass through a
 * range-checked parser, and --listen is split into host and port. Checks that involve several
 * flags, and the defaults under the data folder, run only after the whole list has been read.
 * defaultDataFolder derives that folder from the environment.
 */
#include "CommandLine.h"

#include <charconv>
#include <cstdlib>

namespace velnor::accountd {

namespace {

// Accepts only a whole decimal string with nothing after it, within [min, max]. from_chars rejects
// a leading '+' or space, so "+5" fails. "8080x" fails because end stops at the 'x'. A number
// beyond long long sets an error and fails too.
long long number(const std::string& flag, const std::string& text, long long min, long long max) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(flag + " needs a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not \"" + text + "\"");
    return value;
}

void parseListen(const std::string& text, CommandLine& options) {
    // Splitting at the last colon lets IPv6 hosts keep their own colons: "[::1]:8787" gives host
    // "[::1]" and port "8787". A colon at position 0 means there is no host at all.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError("--listen needs HOST:PORT, for example 127.0.0.1:8787");
    std::string host = text.substr(0, colon);
    // colon > 0 guarantees a non-empty host, so front() and back() are valid here. "[]" is
    // stripped to an empty host and refused next.
    if (host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        throw UsageError("--listen needs HOST:PORT, for example 127.0.0.1:8787");
    options.listenHost = host;
    // An empty port text fails in number(). Port 0 passes, and AccountServer::bind then picks a
    // free port.
    options.listenPort = static_cast<int>(number("--listen", text.substr(colon + 1), 0, 65535));
}

} // namespace

// A non-empty XDG_DATA_HOME wins. Otherwise HOME is used, and without HOME the current directory,
// giving "./.local/share/velnor-accountd".
std::string defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/velnor-accountd";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/velnor-accountd";
}

const char* usageText() {
    return R"(Usage: velnor-accountd [options]

  --listen HOST:PORT          address to serve on (default 127.0.0.1:8787; port 0 picks a free one)
  --database URL              sqlite:PATH or postgresql://... (default sqlite in the data folder)
  --mail log|dir:PATH|smtp://HOST:PORT
                              where codes go (default log: printed to the log, development only)
  --mail-from ADDRESS         sender of mailed codes (default no-reply@localhost)
  --jwt-secret-file PATH      token signing secret, created when missing (default in the data folder)
  --tls-cert PATH --tls-key PATH
                              serve HTTPS instead of HTTP
  --access-token-ttl SECONDS  lifetime of access tokens (default 900)
  --auth-burst N              sign-in family requests per client address at once (default 10)
  --auth-per-minute N         ...refilled at N per minute (default 1)
  --codes-per-hour N          codes mailed per e-mail address and hour (default 5)
  --threads N                 worker threads, one per open connection (default 32)
  --trust-forwarded-for       behind a reverse proxy: rate-limit by the last X-Forwarded-For address
  --help                      show this text

The data folder is $XDG_DATA_HOME/velnor-accountd (or ~/.local/share/velnor-accountd).
)";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& dataFolder) {
    CommandLine options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Advancing i here stops the loop from reading the value as a flag, even one that starts
        // with "--". A value flag given last throws. A repeated flag simply overwrites the earlier
        // value.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError(flag + " needs a value");
            return arguments[++i];
        };
        // Help only sets a flag and parsing continues, so an unknown option later in the list
        // still throws.
        if (flag == "--help" || flag == "-h")
            options.showHelp = true;
        else if (flag == "--listen")
            parseListen(value(), options);
        else if (flag == "--database")
            options.databaseUrl = value();
        else if (flag == "--mail")
            options.mail = value();
        else if (flag == "--mail-from")
            options.mailFrom = value();
        else if (flag == "--jwt-secret-file")
            options.jwtSecretFile = value();
        else if (flag == "--tls-cert")
            options.server.tlsCert = value();
        else if (flag == "--tls-key")
            options.server.tlsKey = value();
        else if (flag == "--access-token-ttl")
            options.server.accessTokenTtlSeconds = number(flag, value(), 1, 86400);
        else if (flag == "--auth-burst")
            options.server.limits.authBurst = static_cast<int>(number(flag, value(), 1, 1000000));
        else if (flag == "--auth-per-minute")
            options.server.limits.authPerMinute =
                static_cast<int>(number(flag, value(), 1, 1000000));
        else if (flag == "--codes-per-hour")
            options.server.limits.mailsPerHour =
                static_cast<int>(number(flag, value(), 1, 1000000));
        else if (flag == "--threads")
            options.server.threads = static_cast<int>(number(flag, value(), 2, 1024));
        else if (flag == "--trust-forwarded-for")
            options.server.trustForwardedFor = true;
        else
            throw UsageError("unknown option " + flag + " (see --help)");
    }
    // Only the prefix is checked, so "dir:" with an empty path gets past this point.
    if (options.mail != "log" && !options.mail.starts_with("dir:") &&
        !options.mail.starts_with("smtp://"))
        throw UsageError("--mail must be log, dir:PATH or smtp://HOST:PORT");
    // Refuses exactly one of the pair being set. Neither set means plain HTTP.
    if (options.server.tlsCert.empty() != options.server.tlsKey.empty())
        throw UsageError("--tls-cert and --tls-key go together");
    // Defaults are filled after the loop, so an explicit --database or --jwt-secret-file wins
    // wherever it appears.
    if (options.databaseUrl.empty())
        options.databaseUrl = "sqlite:" + dataFolder + "/accounts.sqlite";
    if (options.jwtSecretFile.empty())
        options.jwtSecretFile = dataFolder + "/jwt-secret";
    return options;
}

} // namespace velnor::accountd
