/*
 * Runs the real AccountServer inside the test process on a loopback port, with a ManualClock and a
 * mailer that keeps every message so tests can read the codes. It picks the database by engine: a
 * SQLite file in the per-test scratch folder, or one PostgreSQL database created for the whole
 * run. Every HTTP call is turned into a Reply, and along the way the harness checks that each
 * answer is JSON and that each refusal has an error text. ServerTest makes a scratch folder and a
 * server for each test; restart replaces the server on the same database without moving the clock
 * back.
 */
#include "ServerHarness.h"

#include "crypto/Random.h"

#include <chrono>
#include <cstdlib>
#include <libpq-fe.h>
#include <unistd.h>

namespace velnor::accountd::testing {

void CapturingMailer::send(const MailMessage& message) {
    // The server answers on several threads while the test reads, so both sending and reading take
    // the lock.
    std::lock_guard lock(m_mutex);
    m_sent.push_back(message);
}

// Returns a copy made under the lock, so the caller can go through it while the server keeps
// sending.
std::vector<MailMessage> CapturingMailer::to(const std::string& email) const {
    std::lock_guard lock(m_mutex);
    std::vector<MailMessage> found;
    for (const auto& m : m_sent)
        if (m.to == email)
            found.push_back(m);
    return found;
}

// Searches newest first so a code sent again wins, and skips messages without a code; when none is
// found the failure is non-fatal, and the empty code makes the following request fail visibly.
std::string CapturingMailer::lastCode(const std::string& email, const std::string& purpose) const {
    const auto sent = to(email);
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
        if (it->purpose == purpose && it->code)
            return *it->code;
    ADD_FAILURE() << "no " << purpose << " code was mailed to " << email;
    return "";
}

namespace {

// Runs one statement on the maintenance database of the test cluster.
void runOnCluster(const std::string& url, const std::string& sql) {
    // Opens a new connection for each statement; only PGRES_COMMAND_OK counts as success, so a
    // statement that returns rows also throws.
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it.
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test PostgreSQL unreachable: " + message);
    }
    PGresult* res = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    // Copied before PQclear, which frees the result that owns the text.
    const std::string message = PQresultErrorMessage(res);
    PQclear(res);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error(sql + ": " + message);
}

// One database per test process, created on the first instance() call and dropped when the
// function-local static is destroyed at process exit.
class PostgresRunDatabase {
public:
    static PostgresRunDatabase& instance() {
        static PostgresRunDatabase database;
        return database;
    }
    const std::string& url() const { return m_url; }

    ~PostgresRunDatabase() {
        if (!m_name.empty()) {
            try {
                // WITH (FORCE) drops the database even if connections to it are still open.
                runOnCluster(m_clusterUrl, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
            } catch (const std::exception&) {
                // The cluster is throw-away; a leftover database goes with it.
            }
        }
    }

private:
    PostgresRunDatabase() {
        const char* cluster = std::getenv("VELNOR_TEST_POSTGRES_URL");
        // Without the variable every field stays empty: url() gives "" and the destructor drops
        // nothing; ServerTest::SetUp skips PostgreSQL tests before this is reached.
        if (!cluster || !*cluster)
            return;
        m_clusterUrl = cluster;
        m_name =
            "velnor_accountd_test_" + std::to_string(::getpid()) + "_" + randomId().substr(0, 8);
        runOnCluster(m_clusterUrl, "CREATE DATABASE " + m_name);
        // Swap the database part of postgresql://user@host:port/db[?params].
        const auto schemeEnd = m_clusterUrl.find("://") + 3;
        const auto slash = m_clusterUrl.find('/', schemeEnd);
        const auto query = m_clusterUrl.find('?', schemeEnd);
        const std::string base = m_clusterUrl.substr(0, slash != std::string::npos ? slash : query);
        const std::string params = query != std::string::npos ? m_clusterUrl.substr(query) : "";
        m_url = base + "/" + m_name + params;
    }

    std::string m_clusterUrl;
    std::string m_name;
    std::string m_url;
};

Reply toReply(const httplib::Result& result) {
    Reply reply;
    // A transport failure leaves status 0, so the caller's status check fails as well.
    if (!result) {
        ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    // Parsing without exceptions yields a discarded value on bad JSON, which the check below
    // reports.
    reply.body = Json::parse(result->body, nullptr, false);
    reply.retryAfter = result->get_header_value("Retry-After");
    // Every answer of the service, success or refusal, is JSON.
    EXPECT_FALSE(reply.body.is_discarded()) << "not JSON: " << result->body.substr(0, 200);
    // Any status from 400 up must carry a non-empty "error" string.
    if (reply.status >= 400) {
        EXPECT_TRUE(reply.body.is_object() && reply.body.contains("error") &&
                    reply.body["error"].is_string() &&
                    !reply.body["error"].get<std::string>().empty())
            << "refusal without an error text: " << result->body.substr(0, 200);
    }
    return reply;
}

httplib::Headers authHeaders(const std::string& token) {
    // An empty token means an unauthenticated call, so no Authorization header is sent.
    if (token.empty())
        return {};
    return {{"Authorization", "Bearer " + token}};
}

} // namespace

std::vector<std::string> engines() {
    // These names also become the test name suffixes through VELNOR_ON_EVERY_ENGINE.
    return {"sqlite", "postgresql"};
}

std::string databaseUrl(const std::string& engine, const std::filesystem::path& scratch) {
    // The SQLite file lives in the per-test scratch folder, so each test starts with an empty
    // database; PostgreSQL is shared by the whole run.
    if (engine == "sqlite")
        return "sqlite:" + (scratch / "accounts.sqlite").string();
    return PostgresRunDatabase::instance().url();
}

std::string uniqueEmail(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
           "@example.com";
}

Limits looseLimits() {
    // Limits high enough that tests not about limits never see 429; the other fields keep their
    // defaults.
    Limits limits;
    limits.authBurst = 100000;
    limits.authPerMinute = 100000;
    return limits;
}

Json deviceInfo(const std::string& name) {
    return {{"device_id", "id-" + name},
            {"device_name", name},
            {"device_type", "linux"},
            {"device_os_version", "Debian GNU/Linux 12 (bookworm)"},
            {"app_version", "1.0.0"}};
}

RunningServer::RunningServer(const std::string& url, Limits limits,
                             std::int64_t accessTokenTtlSeconds, bool trustForwardedFor)
    : m_store(openStore(url)) {
    ServerSettings settings;
    // A fixed 32-byte secret, so no secret file is needed in process.
    settings.tokenSecret = std::string(32, 'k');
    settings.accessTokenTtlSeconds = accessTokenTtlSeconds;
    settings.limits = limits;
    settings.trustForwardedFor = trustForwardedFor;
    settings.threads = 16;
    // Request logging is off to keep test output quiet.
    settings.logRequests = false;
    m_server = std::make_unique<AccountServer>(*m_store, mailer, clock, settings);
    // Binding to port 0 lets the system choose a free port; the port actually bound is kept for
    // the clients.
    m_port = m_server->bind("127.0.0.1", 0);
    m_thread = std::thread([this] { m_server->run(); });
    // run() blocks on its own thread; waiting for running() keeps the first request from racing
    // the start.
    while (!m_server->running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RunningServer::~RunningServer() {
    // stop must come first: run() only returns after it, and join would otherwise wait forever.
    m_server->stop();
    m_thread.join();
}

Reply RunningServer::post(const std::string& path, const Json& body, const std::string& token,
                          const httplib::Headers& extra) {
    // A new client for each request, so calls share no connection state.
    httplib::Client client("127.0.0.1", m_port);
    auto headers = authHeaders(token);
    // Headers is a multimap, so the extra headers are added beside the Authorization header rather
    // than replacing it.
    headers.insert(extra.begin(), extra.end());
    return toReply(client.Post(path.c_str(), headers, body.dump(), "application/json"));
}

Reply RunningServer::postRaw(const std::string& path, const std::string& body) {
    httplib::Client client("127.0.0.1", m_port);
    return toReply(client.Post(path.c_str(), body, "application/json"));
}

Reply RunningServer::get(const std::string& path, const std::string& token) {
    httplib::Client client("127.0.0.1", m_port);
    return toReply(client.Get(path.c_str(), authHeaders(token)));
}

Reply RunningServer::del(const std::string& path, const std::string& token) {
    httplib::Client client("127.0.0.1", m_port);
    return toReply(client.Delete(path.c_str(), authHeaders(token)));
}

// The verify call uses the latest "verify" code the mailer captured for this address; if either
// step fails, the failure is recorded and an empty SignedIn comes back.
SignedIn RunningServer::signUp(const std::string& email, const std::string& password,
                               const std::string& deviceName) {
    const Reply signup =
        post("/auth/signup",
             {{"email", email}, {"password", password}, {"device_info", deviceInfo(deviceName)}});
    EXPECT_EQ(signup.status, 200) << signup.body.dump();
    const Reply verified = post("/auth/verify", {{"email", email},
                                                 {"code", mailer.lastCode(email, "verify")},
                                                 {"device_info", deviceInfo(deviceName)}});
    EXPECT_EQ(verified.status, 200) << verified.body.dump();
    if (verified.status != 200)
        return {};
    // at() throws if the verify answer lacks a field, which fails the test rather than returning
    // partial tokens.
    return {verified.body.at("token"), verified.body.at("refresh_token"),
            verified.body.at("user").at("id")};
}

SignedIn RunningServer::login(const std::string& email, const std::string& password,
                              const std::string& deviceName) {
    const Reply reply =
        post("/auth/login",
             {{"email", email}, {"password", password}, {"device_info", deviceInfo(deviceName)}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    if (reply.status != 200)
        return {};
    return {reply.body.at("token"), reply.body.at("refresh_token"), reply.body.at("user").at("id")};
}

void ServerTest::SetUp() {
    // The check comes before any database use, so PostgresRunDatabase is never built when the
    // variable is unset.
    if (GetParam() == "postgresql" && !std::getenv("VELNOR_TEST_POSTGRES_URL"))
        GTEST_SKIP() << "VELNOR_TEST_POSTGRES_URL is not set (scripts/test.sh sets it)";
    // The process id plus random characters keep scratch folders apart across parallel runs.
    scratch =
        std::filesystem::temp_directory_path() /
        ("velnor-accountd-test-" + std::to_string(::getpid()) + "-" + randomId().substr(0, 8));
    std::filesystem::create_directories(scratch);
    server = std::make_unique<RunningServer>(databaseUrl(GetParam(), scratch));
}

void ServerTest::TearDown() {
    // The server, with its store, is destroyed before the scratch folder holding the SQLite file
    // is removed.
    server.reset();
    if (!scratch.empty())
        std::filesystem::remove_all(scratch);
}

void ServerTest::restart(Limits limits, std::int64_t accessTokenTtlSeconds,
                         bool trustForwardedFor) {
    // Every new ManualClock starts at the same instant, so the new one is advanced by the time the
    // old one had moved, in whole seconds; e.g. after advanceSeconds(60) the new clock is moved 60
    // s on, and time-based state in the database never sees time go back.
    const auto now = server->clock.nowMs();
    // The old server is stopped and its store closed before a new one opens the same database.
    server.reset();
    server = std::make_unique<RunningServer>(databaseUrl(GetParam(), scratch), limits,
                                             accessTokenTtlSeconds, trustForwardedFor);
    server->clock.advanceSeconds((now - server->clock.nowMs()) / 1000);
}

} // namespace velnor::accountd::testing
