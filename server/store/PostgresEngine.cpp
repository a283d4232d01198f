/*
 * Implements the SQL connection and pooled engine over libpq. Every PostgresConnection is opened
 * in the engine's constructor, and withConnection lends one idle connection to one caller at a
 * time, waiting while all are busy. Statements send their parameters as text and get every column
 * back as text or null, through collect, which also turns any failed result into a StoreError.
 * Returning a connection always rolls back an open transaction first, so work left unfinished by a
 * throw never leaks into the next caller.
 */
#include "store/PostgresEngine.h"

#include <libpq-fe.h>

namespace velnor::accountd {

class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url) : m_conn(PQconnectdb(url.c_str())) {
        // PQconnectdb returns a connection object even on failure, so it is freed here before
        // throwing.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw StoreError("cannot connect to PostgreSQL: " + message);
        }
        // Keep notices (e.g. "relation already exists, skipping") out of the log.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(m_conn); }

    SqlResult run(const std::string& sql, const std::vector<SqlParam>& params) override {
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const auto& p : params) {
            // Every parameter is sent in text form: integers through to_string, strings as they
            // are; the server infers the types (null type array).
            if (const auto* number = std::get_if<std::int64_t>(&p))
                texts.push_back(std::to_string(*number));
            else
                texts.push_back(std::get<std::string>(p));
        }
        // The pointers point into texts, which stays alive until PQexecParams returns.
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const auto& t : texts) {
            values.push_back(t.c_str());
            lengths.push_back(static_cast<int>(t.size()));
        }
        // Text-format parameters are read up to their terminating NUL, and the final 0 asks for
        // text results, which collect copies out.
        PGresult* res = PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), lengths.data(), nullptr, 0);
        return collect(res);
    }

    void runScript(const std::string& sql) override { collect(PQexec(m_conn, sql.c_str())); }
    void begin() override { runScript("BEGIN"); }
    void beginExclusive() override {
        begin();
        // Serialises schema migrations of instances starting at the same time.
        runScript("SELECT pg_advisory_xact_lock(7242610235)");
    }
    void commit() override { runScript("COMMIT"); }
    void rollback() override {
        // Skipped when no transaction is open; the result is cleared and not checked, as this also
        // runs during cleanup.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    // A connection broken by a server restart is re-opened on its next use.
    void reviveIfBroken() {
        if (PQstatus(m_conn) == CONNECTION_BAD)
            PQreset(m_conn);
    }

private:
    SqlResult collect(PGresult* res) {
        const auto status = PQresultStatus(res);
        // PQresultStatus of a null result is a fatal error, so running out of memory also lands
        // here, with the message taken from the connection.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn);
            PQclear(res);
            throw StoreError("PostgreSQL: " + message);
        }
        SqlResult result;
        const int rows = PQntuples(res);
        const int columns = PQnfields(res);
        result.rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            auto& row = result.rows.emplace_back();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(res, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
        }
        const char* affected = PQcmdTuples(res);
        // PQcmdTuples gives an empty string for commands that report no row count, which is read
        // as 0.
        result.affected = affected && *affected ? std::stoll(affected) : 0;
        PQclear(res);
        return result;
    }

    PGconn* m_conn;
};

PostgresEngine::PostgresEngine(const std::string& url, std::size_t poolSize) {
    // At least one connection, even for a pool size of 0; a connection that fails to open throws
    // and destroys the ones already made.
    for (std::size_t i = 0; i < std::max<std::size_t>(poolSize, 1); ++i)
        m_idle.push_back(std::make_unique<PostgresConnection>(url));
}

PostgresEngine::~PostgresEngine() = default;

void PostgresEngine::withConnection(const std::function<void(SqlConnection&)>& work) {
    std::unique_ptr<PostgresConnection> connection;
    {
        std::unique_lock lock(m_mutex);
        // Blocks until another caller gives a connection back; there is no timeout.
        m_released.wait(lock, [&] { return !m_idle.empty(); });
        connection = std::move(m_idle.back());
        m_idle.pop_back();
    }
    // Reset happens outside the pool lock, so a slow reconnect does not hold up other threads.
    connection->reviveIfBroken();
    // Its destructor runs both after work returns and when work throws, so the connection always
    // goes back to the pool, rolled back, and one waiter is woken.
    struct GiveBack {
        PostgresEngine& engine;
        std::unique_ptr<PostgresConnection>& connection;
        ~GiveBack() {
            connection->rollback();
            {
                std::lock_guard lock(engine.m_mutex);
                engine.m_idle.push_back(std::move(connection));
            }
            engine.m_released.notify_one();
        }
    } giveBack{*this, connection};
    work(*connection);
}

} // namespace velnor::accountd
