/*
 * Sends one JSON request to the account service and hands back whatever status arrives, turning
 * only transport errors, time-outs and oversized bodies into HttpFailure. statusFailure and
 * parseBody are the helpers callers use afterwards to reject a status and to read a body that may
 * not be JSON.
 */
#include "account/HttpClient.h"

#include "vault/JsonText.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace velnor {

HttpClient::HttpClient(Options options) : m_options(std::move(options)) {
    // Redirects would carry the bearer token to wherever the server points; the
    // account service never redirects, so none is followed.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QString path,
                                           std::optional<nlohmann::ordered_json> body,
                                           Headers headers) {
    QString base = m_options.baseUrl.toString(QUrl::StripTrailingSlash);
    QNetworkRequest request(QUrl(base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A zero timeout sets no transfer limit at all.
    if (m_options.timeout.count() > 0)
        request.setTransferTimeout(static_cast<int>(m_options.timeout.count()));

    QByteArray payload;
    if (body)
        payload = QByteArray::fromStdString(body->dump());

    std::unique_ptr<QNetworkReply> reply(body
                                             ? m_network.sendCustomRequest(request, method, payload)
                                             : m_network.sendCustomRequest(request, method));

    bool tooLarge = false;
    const qint64 limit = m_options.maxBodyBytes;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&tooLarge, limit, raw = reply.get()](qint64 received, qint64 total) {
                         // total is -1 while the length is unknown, so only a declared length over
                         // the limit or the bytes actually received trip this; aborting ends the
                         // wait below.
                         if (received > limit || total > limit) {
                             tooLarge = true;
                             raw->abort();
                         }
                     });

    co_await reply.get();

    // Checked before the status because the abort also ends the reply with no status.
    if (tooLarge)
        throw HttpFailure(QStringLiteral("The response was too large"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // A transfer time-out aborts the reply, which then reports OperationCanceledError, hence
        // the time-out wording.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw HttpFailure(QStringLiteral("The request timed out"));
        throw HttpFailure(reply->errorString());
    }
    // Any status, 4xx and 5xx included, returns normally here.
    co_return HttpResponse{status.toInt(), reply->readAll()};
}

HttpFailure HttpClient::statusFailure(const HttpResponse& response) {
    return HttpFailure(QStringLiteral("The request failed with status %1").arg(response.status),
                       response.status, response.body);
}

nlohmann::ordered_json HttpClient::parseBody(const QByteArray& body) {
    try {
        return parseJsonText(std::string_view(body.constData(), body.size()));
    } catch (const Failure&) {
        // A discarded value rather than an exception lets callers test the result's type without a
        // try block.
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
}

} // namespace velnor
