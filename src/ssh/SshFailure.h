#pragma once

#include <QString>
#include <stdexcept>

namespace velnor {

// A failure of the network, the SSH library, the key parser or the host key
// check. Its text is shown as is after "Connection failed: ", so it carries no
// "Exception: " prefix of its own.
class SshFailure : public std::runtime_error {
public:
    explicit SshFailure(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

} // namespace velnor
