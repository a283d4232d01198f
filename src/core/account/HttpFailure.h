#pragma once

#include "Failure.h"

#include <QByteArray>
#include <optional>

namespace velnor {

// A failed HTTP exchange: either a response with a status the caller does not
// accept (status and raw body kept for the caller's error mapping), or no response
// at all (connection refused, time-out, a request refused before sending).
// `description` is the client's own wording of what went wrong and may be empty;
// `underlying` names the cause when this client refused to send the request itself.
class HttpFailure : public Failure {
public:
    HttpFailure(QString description, std::optional<int> status = std::nullopt, QByteArray body = {},
                QString underlying = {})
        : Failure(description.isEmpty() ? underlying : description),
          m_description(std::move(description)), m_status(status), m_body(std::move(body)),
          m_underlying(std::move(underlying)) {}

    bool hasResponse() const noexcept { return m_status.has_value(); }
    std::optional<int> status() const noexcept { return m_status; }
    const QByteArray& body() const noexcept { return m_body; }
    const QString& description() const noexcept { return m_description; }
    const QString& underlying() const noexcept { return m_underlying; }

private:
    QString m_description;
    std::optional<int> m_status;
    QByteArray m_body;
    QString m_underlying;
};

// The failure of an account operation: the text shown to the user, printed bare
// (no "Exception: " prefix) because the screens show it after their own prefix.
class AccountFailure : public Failure {
public:
    using Failure::Failure;
    QString textForm() const override { return message(); }
};

} // namespace velnor
