#pragma once

#include "api/ApiContext.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace velnor::accountd {

struct ServerSettings {
    std::string tokenSecret; // at least 32 bytes
    std::int64_t accessTokenTtlSeconds = 900;
    Limits limits;
    bool trustForwardedFor = false;
    std::string tlsCert, tlsKey; // both empty: plain HTTP
    // Each open connection holds a worker while it is kept alive.
    int threads = 32;
    bool logRequests = true;
};

// The HTTP face of the service: routes, the error convention, body limits,
// the request log and housekeeping. Store, mailer and clock come from the
// caller, so tests run the real thing with their own clock.
class AccountServer {
public:
    AccountServer(Store& store, Mailer& mailer, const Clock& clock, ServerSettings settings);
    ~AccountServer();
    AccountServer(const AccountServer&) = delete;
    AccountServer& operator=(const AccountServer&) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the port.
    int bind(const std::string& host, int port);
    // Serves until stop(); returns false if serving failed.
    bool run();
    bool running() const;
    void stop();
    const char* scheme() const { return m_tls ? "https" : "http"; }

private:
    void configure();
    void housekeeping();

    ServerSettings m_settings;
    const Clock& m_clock;
    AccessTokens m_accessTokens;
    PasswordHasher m_passwords;
    RateLimiter m_authLimiter;
    ApiContext m_context;
    bool m_tls;
    std::unique_ptr<httplib::Server> m_http;

    std::mutex m_mutex;
    std::condition_variable m_stopRequested;
    bool m_stopping = false;
    std::thread m_housekeeper;
};

} // namespace velnor::accountd
