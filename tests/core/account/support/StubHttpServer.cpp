/*
 * Serves scripted HTTP answers on loopback. Each accepted socket gathers bytes until one whole
 * request has arrived, records it, asks the handler for a response, writes the response back and
 * closes. The handler can be swapped between requests, and requests are kept in arrival order for
 * tests to inspect.
 */
#include "StubHttpServer.h"

#include <QTcpSocket>
#include <stdexcept>

namespace velnor::test {
namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // Any status not listed, such as 403, gets this generic phrase.
        return "Status";
    }
}

// The request when the buffer holds a whole one, else nothing yet.
std::optional<StubRequest> parseRequest(const QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    // Header lines end in CRLF; splitting on LF and trimming drops the CR.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    StubRequest request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are lowered so that lookups ignore case; a repeated header keeps its last value.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    // Without Content-Length this is zero, so the request is complete at the blank line.
    const qsizetype length = request.header("content-length").toLongLong();
    // Waits for the whole body: with the blank line at offset 40 and a length of 10, 54 bytes are
    // needed.
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    return request;
}

} // namespace

StubHttpServer::StubHttpServer(Handler handler) : m_handler(std::move(handler)) {
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("stub server cannot listen on loopback");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal can stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl StubHttpServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QList<QByteArray> StubHttpServer::paths() const {
    QList<QByteArray> paths;
    for (const StubRequest& request : m_requests)
        paths.append(request.method + ' ' + request.path);
    return paths;
}

void StubHttpServer::serve(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Each socket keeps its own buffer in the lambda, so partial reads add up until parseRequest
    // sees a whole request.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer = QByteArray()]() mutable {
        buffer += socket->readAll();
        auto request = parseRequest(buffer);
        if (!request)
            return;
        // Recorded before the handler runs, so a request that is never answered still shows up in
        // requests().
        m_requests.append(*request);
        const StubResponse response = m_handler(*request);
        // A hanging response writes nothing and leaves the socket open.
        if (response.hang)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                           reasonPhrase(response.status) + "\r\n";
        if (!response.body.isEmpty())
            reply += "Content-Type: application/json\r\n";
        // Connection: close and the disconnect below limit each connection to one exchange.
        reply += "Content-Length: " + QByteArray::number(response.body.size()) +
                 "\r\nConnection: close\r\n\r\n" + response.body;
        socket->write(reply);
        socket->disconnectFromHost();
    });
}

} // namespace velnor::test
