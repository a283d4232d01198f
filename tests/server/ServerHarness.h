#pragma once

#include "Clock.h"
#include "api/AccountServer.h"
#include "api/Json.h"
#include "mail/Mailer.h"
#include "store/Store.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velnor::accountd::testing {

// Time that only moves when a test says so.
class ManualClock final : public Clock {
public:
    std::int64_t nowMs() const override { return m_now; }
    void advanceSeconds(std::int64_t seconds) { m_now += seconds * 1000; }

private:
    std::atomic<std::int64_t> m_now{1'700'000'000'000};
};

// Keeps what the service mails so a test can read the codes.
class CapturingMailer final : public Mailer {
public:
    void send(const MailMessage& message) override;
    std::vector<MailMessage> to(const std::string& email) const;
    // The code of the latest message with this purpose; fails the test if none.
    std::string lastCode(const std::string& email, const std::string& purpose) const;

private:
    mutable std::mutex m_mutex;
    std::vector<MailMessage> m_sent;
};

struct Reply {
    int status = 0;
    Json body;
    std::string retryAfter;
};

struct SignedIn {
    std::string token;
    std::string refreshToken;
    std::string userId;
};

// Engines the suite runs on. PostgreSQL uses one throw-away database per test
// run, created on first use and dropped when the run ends.
std::vector<std::string> engines();
std::string databaseUrl(const std::string& engine, const std::filesystem::path& scratch);
// An address no other test of this run uses (the PostgreSQL database is shared).
std::string uniqueEmail(const std::string& name);

Limits looseLimits();

// The real server, in process, on an ephemeral loopback port.
class RunningServer {
public:
    RunningServer(const std::string& databaseUrl, Limits limits = looseLimits(),
                  std::int64_t accessTokenTtlSeconds = 900, bool trustForwardedFor = false);
    ~RunningServer();

    ManualClock clock;
    CapturingMailer mailer;
    Store& store() { return *m_store; }

    Reply post(const std::string& path, const Json& body, const std::string& token = "",
               const httplib::Headers& extra = {});
    Reply postRaw(const std::string& path, const std::string& body);
    Reply get(const std::string& path, const std::string& token = "");
    Reply del(const std::string& path, const std::string& token = "");

    // Sign-up plus verification with the mailed code.
    SignedIn signUp(const std::string& email, const std::string& password = "Secret123!",
                    const std::string& deviceName = "Test Device");
    SignedIn login(const std::string& email, const std::string& password = "Secret123!",
                   const std::string& deviceName = "Test Device");

private:
    std::unique_ptr<Store> m_store;
    std::unique_ptr<AccountServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

Json deviceInfo(const std::string& name);

// Fixture of the conformance suite: a fresh server per test on the engine
// given as the test parameter.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts on the same database with other settings.
    void restart(Limits limits, std::int64_t accessTokenTtlSeconds = 900,
                 bool trustForwardedFor = false);

    std::filesystem::path scratch;
    std::unique_ptr<RunningServer> server;
};

} // namespace velnor::accountd::testing

#define VELNOR_ON_EVERY_ENGINE(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, Suite, ::testing::ValuesIn(::velnor::accountd::testing::engines()),               \
        [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })
