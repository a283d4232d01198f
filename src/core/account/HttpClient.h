#pragma once

#include "account/HttpFailure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// A small JSON-over-HTTP client for the account service. It reports every
// response, whatever its status, and throws HttpFailure only when there is none
// (transport error, time-out, or a body beyond `maxBodyBytes`); which statuses
// count as success is the caller's business.
class HttpClient {
public:
    struct Options {
        QUrl baseUrl;
        // Whole-exchange inactivity limit; zero waits forever.
        std::chrono::milliseconds timeout{0};
        // A hostile or broken server must not make us buffer without bound.
        qint64 maxBodyBytes = 16 * 1024 * 1024;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpClient(Options options);

    const Options& options() const noexcept { return m_options; }

    // Sends METHOD base+path with an optional compact JSON body
    // ("Content-Type: application/json").
    QCoro::Task<HttpResponse> send(QByteArray method, QString path,
                                   std::optional<nlohmann::ordered_json> body = std::nullopt,
                                   Headers headers = {});

    // The failure for a response whose status the caller does not accept.
    static HttpFailure statusFailure(const HttpResponse& response);

    // The JSON value of a body, or a discarded value when it is not JSON.
    static nlohmann::ordered_json parseBody(const QByteArray& body);

private:
    Options m_options;
    QNetworkAccessManager m_network;
};

} // namespace velnor
