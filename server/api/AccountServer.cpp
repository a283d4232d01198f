#include "api/AccountServer.h"

#include "ApiError.h"
#include "api/Messages.h"
#include "api/Routes.h"
#include "crypto/Digest.h"

#include <chrono>
#include <httplib.h>
#include <iostream>
#include <sstream>
#include <sys/socket.h>

namespace velnor::accountd {

namespace {

thread_local std::chrono::steady_clock::time_point requestStart;

const char* defaultErrorText(int status) {
    switch (status) {
    case 400:
        return "Bad request";
    case 404:
        return "Not found";
    case 405:
        return "Method not allowed";
    case 413:
        return "Request body is too large";
    case 414:
        return "Request address is too long";
    default:
        return status >= 500 ? messages::kUnavailable : "Request refused";
    }
}

// The library listens with a backlog of 5. When dozens of clients connect at
// once the kernel drops the surplus handshakes, and a client that has already
// sent a large upload on such a connection sees it reset. A second listen()
// on the bound socket raises the backlog.
template <class Base> class WideBacklog final : public Base {
public:
    using Base::Base;
    void widenBacklog() { ::listen(this->svr_sock_, 1024); }
};

void widenBacklog(httplib::Server& server) {
    if (auto* plain = dynamic_cast<WideBacklog<httplib::Server>*>(&server))
        plain->widenBacklog();
    else if (auto* tls = dynamic_cast<WideBacklog<httplib::SSLServer>*>(&server))
        tls->widenBacklog();
}

std::unique_ptr<httplib::Server> makeHttpServer(const ServerSettings& settings) {
    if (settings.tlsCert.empty())
        return std::make_unique<WideBacklog<httplib::Server>>();
    auto server = std::make_unique<WideBacklog<httplib::SSLServer>>(settings.tlsCert.c_str(),
                                                                    settings.tlsKey.c_str());
    if (!server->is_valid())
        throw std::runtime_error("cannot load the TLS certificate " + settings.tlsCert +
                                 " or key " + settings.tlsKey);
    return server;
}

} // namespace

AccountServer::AccountServer(Store& store, Mailer& mailer, const Clock& clock,
                             ServerSettings settings)
    : m_settings(std::move(settings)), m_clock(clock),
      m_accessTokens(m_settings.tokenSecret, clock, m_settings.accessTokenTtlSeconds),
      m_authLimiter(clock, m_settings.limits.authBurst, m_settings.limits.authPerMinute),
      m_context{store,
                mailer,
                clock,
                m_accessTokens,
                m_passwords,
                m_authLimiter,
                hmacSha256(m_settings.tokenSecret, "velnor-accountd one-time codes"),
                m_settings.limits,
                m_settings.trustForwardedFor},
      m_tls(!m_settings.tlsCert.empty()), m_http(makeHttpServer(m_settings)) {
    if (m_settings.tokenSecret.size() < 32)
        throw std::invalid_argument("the token secret must hold at least 32 bytes");
    configure();
    m_housekeeper = std::thread([this] { housekeeping(); });
}

AccountServer::~AccountServer() {
    stop();
    m_housekeeper.join();
}

void AccountServer::configure() {
    httplib::Server& http = *m_http;
    const int threads = std::max(m_settings.threads, 2);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(kUploadBodyLimit);
    // Small JSON answers must not wait for delayed ACKs (40 ms each otherwise).
    http.set_tcp_nodelay(true);
    // Clients keep one connection for many requests; closing it every five
    // requests (the library default) makes them reconnect under load.
    http.set_keep_alive_max_count(1000);
    // A 16 MiB upload from a busy client can pause longer than the library's
    // 5 s between two reads; such a client would see its connection dropped.
    http.set_read_timeout(30);
    http.set_write_timeout(30);

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Every refusal, whoever raised it, leaves as {"error": "..."}.
    http.set_exception_handler([](const httplib::Request& request, httplib::Response& response,
                                  std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiError& e) {
            if (e.retryAfterSeconds() > 0)
                response.set_header("Retry-After", std::to_string(e.retryAfterSeconds()));
            reply(response, {{"error", e.what()}}, e.status());
        } catch (const StoreError& e) {
            std::cerr << "error: " << request.method << " " << request.path << ": " << e.what()
                      << "\n";
            reply(response, {{"error", messages::kUnavailable}}, 503);
        } catch (const std::exception& e) {
            std::cerr << "error: " << request.method << " " << request.path << ": " << e.what()
                      << "\n";
            reply(response, {{"error", messages::kInternal}}, 500);
        } catch (...) {
            reply(response, {{"error", messages::kInternal}}, 500);
        }
    });
    const httplib::Server::HandlerWithResponse fillErrorBody = [](const httplib::Request&,
                                                                  httplib::Response& response) {
        if (response.body.empty())
            reply(response, {{"error", defaultErrorText(response.status)}}, response.status);
        return httplib::Server::HandlerResponse::Handled;
    };
    http.set_error_handler(fillErrorBody);

    if (m_settings.logRequests) {
        // Method, path, status, peer and time only: bodies and headers carry
        // passwords, codes and tokens and stay out of the log.
        http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - requestStart);
            std::ostringstream line;
            line << request.method << ' ' << request.path << ' ' << response.status << ' '
                 << request.remote_addr << ' ' << elapsed.count() / 1000.0 << "ms\n";
            std::cerr << line.str();
        });
    }

    registerAccountRoutes(http, m_context);
    registerTokenRoutes(http, m_context);
    registerSessionRoutes(http, m_context);
    registerVaultRoutes(http, m_context);
    registerHealthRoutes(http, m_context);
}

int AccountServer::bind(const std::string& host, int port) {
    const int bound =
        port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    widenBacklog(*m_http);
    return bound;
}

bool AccountServer::run() {
    return m_http->listen_after_bind();
}

bool AccountServer::running() const {
    return m_http->is_running();
}

void AccountServer::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopRequested.notify_all();
    m_http->stop();
}

void AccountServer::housekeeping() {
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested.wait_for(lock, std::chrono::minutes(10), [&] { return m_stopping; })) {
        try {
            m_context.store.purgeExpired(m_clock.nowMs());
        } catch (const std::exception& e) {
            std::cerr << "store: housekeeping failed: " << e.what() << "\n";
        }
    }
}

} // namespace velnor::accountd
