#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

namespace velnor::test {

struct StubRequest {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const {
        auto it = headers.find(name.toLower());
        return it == headers.end() ? QByteArray() : it->second;
    }
};

struct StubResponse {
    int status = 200;
    QByteArray body;
    // Never answer, to show what the client does with a server that hangs.
    bool hang = false;

    static StubResponse json(int status, const char* body) { return {status, body, false}; }
    static StubResponse silence() { return {0, {}, true}; }
};

// A scripted HTTP/1.1 server on loopback, run by the test's own event loop, for
// answers the real account service never gives (odd statuses, broken bodies,
// silence). Every request is recorded; each connection carries one exchange.
class StubHttpServer : public QObject {
public:
    using Handler = std::function<StubResponse(const StubRequest&)>;

    explicit StubHttpServer(Handler handler);

    QUrl url() const;
    const QList<StubRequest>& requests() const noexcept { return m_requests; }
    QList<QByteArray> paths() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    void serve(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer m_server;
    QList<StubRequest> m_requests;
};

} // namespace velnor::test
