#pragma once

#include <stdexcept>
#include <string>

namespace velnor::accountd {

// The one refusal type of the service: every handler that turns a request down
// throws this, and the router answers it as `status` with {"error": message}.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& message, int retryAfterSeconds = 0)
        : std::runtime_error(message), m_status(status), m_retryAfter(retryAfterSeconds) {}

    int status() const noexcept { return m_status; }
    // Seconds for the Retry-After header of a 429; zero means no header.
    int retryAfterSeconds() const noexcept { return m_retryAfter; }

private:
    int m_status;
    int m_retryAfter;
};

} // namespace velnor::accountd
