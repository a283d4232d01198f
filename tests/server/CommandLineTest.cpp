/*
 * Tests parseCommandLine against a fixed data folder: the defaults it fills in, where each flag
 * lands in CommandLine and its nested server settings, and which inputs it refuses with
 * UsageError.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace velnor::accountd;

namespace {

// Fixes the data folder to "/data" so default paths can be compared literally, e.g. the database
// becomes "sqlite:" + "/data" + "/accounts.sqlite".
CommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args, "/data");
}

// With no flags the service listens on loopback port 8787, keeps its SQLite database and token
// secret in the data folder, writes mail to the log, issues 900-second access tokens and allows a
// sign-in burst of 10 refilled at 1 per minute.
TEST(CommandLine, DefaultsLiveInTheDataFolder) {
    const CommandLine options = parse({});
    EXPECT_EQ(options.listenHost, "127.0.0.1");
    EXPECT_EQ(options.listenPort, 8787);
    EXPECT_EQ(options.databaseUrl, "sqlite:/data/accounts.sqlite");
    EXPECT_EQ(options.jwtSecretFile, "/data/jwt-secret");
    EXPECT_EQ(options.mail, "log");
    EXPECT_EQ(options.server.accessTokenTtlSeconds, 900);
    EXPECT_EQ(options.server.limits.authBurst, 10);
    EXPECT_EQ(options.server.limits.authPerMinute, 1);
}

TEST(CommandLine, ReadsEveryFlag) {
    // Every flag except the last takes the following argument as its value;
    // "--trust-forwarded-for" takes none.
    const CommandLine options = parse({"--listen",
                                       "[::1]:0",
                                       "--database",
                                       "postgresql://u@h/db",
                                       "--mail",
                                       "dir:/m",
                                       "--mail-from",
                                       "a@b.co",
                                       "--jwt-secret-file",
                                       "/s",
                                       "--tls-cert",
                                       "/c",
                                       "--tls-key",
                                       "/k",
                                       "--access-token-ttl",
                                       "5",
                                       "--auth-burst",
                                       "50",
                                       "--auth-per-minute",
                                       "60",
                                       "--codes-per-hour",
                                       "9",
                                       "--threads",
                                       "64",
                                       "--trust-forwarded-for"});
    // The brackets around an IPv6 host are stripped, and port 0 is accepted so the system can pick
    // a free port.
    EXPECT_EQ(options.listenHost, "::1");
    EXPECT_EQ(options.listenPort, 0);
    EXPECT_EQ(options.databaseUrl, "postgresql://u@h/db");
    EXPECT_EQ(options.mail, "dir:/m");
    EXPECT_EQ(options.mailFrom, "a@b.co");
    EXPECT_EQ(options.jwtSecretFile, "/s");
    EXPECT_EQ(options.server.tlsCert, "/c");
    EXPECT_EQ(options.server.tlsKey, "/k");
    EXPECT_EQ(options.server.accessTokenTtlSeconds, 5);
    EXPECT_EQ(options.server.limits.authBurst, 50);
    EXPECT_EQ(options.server.limits.authPerMinute, 60);
    // "--codes-per-hour" feeds limits.mailsPerHour, not a field of that name.
    EXPECT_EQ(options.server.limits.mailsPerHour, 9);
    EXPECT_EQ(options.server.threads, 64);
    EXPECT_TRUE(options.server.trustForwardedFor);
}

TEST(CommandLine, RefusesWhatItCannotServe) {
    // In order: no port, a port above 65535, a port with trailing letters, a flag without its
    // value, a zero burst, a negative token lifetime, "--tls-cert" given alone, an unknown flag
    // and an unknown mail scheme.
    const std::vector<std::vector<std::string>> bad = {
        {"--listen", "8787"},  {"--listen", "host:99999"},   {"--listen", "host:12x"}, {"--listen"},
        {"--auth-burst", "0"}, {"--access-token-ttl", "-1"}, {"--tls-cert", "/c"},     {"--bogus"},
        {"--mail", "pigeon"},
    };
    // Each argument list is parsed on its own, so one refusal cannot hide another case that
    // wrongly passes.
    for (const auto& args : bad)
        EXPECT_THROW(parse(args), UsageError) << ::testing::PrintToString(args);
}

} // namespace
