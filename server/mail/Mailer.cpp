/*
 * Picks the Mailer implementation from the --mail text by its prefix, parsing host and port for
 * the SMTP form.
 */
#include "mail/Mailer.h"

#include "mail/DirMailer.h"
#include "mail/LogMailer.h"
#include "mail/SmtpMailer.h"

#include <stdexcept>

namespace velnor::accountd {

std::unique_ptr<Mailer> makeMailer(const std::string& spec, const std::string& from) {
    if (spec == "log")
        return std::make_unique<LogMailer>();
    // "dir:" with nothing after it falls through to the final error.
    if (spec.starts_with("dir:") && spec.size() > 4)
        return std::make_unique<DirMailer>(spec.substr(4));
    if (spec.starts_with("smtp://")) {
        const std::string hostPort = spec.substr(7);
        const auto colon = hostPort.rfind(':');
        std::string host = hostPort.substr(0, colon);
        // Without any colon the whole rest is the host (substr to npos) and port 25 is used.
        int port = 25;
        if (colon != std::string::npos) {
            try {
                port = std::stoi(hostPort.substr(colon + 1));
            } catch (const std::exception&) {
                // A port that is not a number becomes 0, which the range check below rejects.
                port = 0;
            }
        }
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        if (host.empty() || port <= 0 || port > 65535)
            throw std::invalid_argument(
                "--mail smtp:// needs HOST:PORT, for example smtp://127.0.0.1:25");
        return std::make_unique<SmtpMailer>(host, port, from);
    }
    throw std::invalid_argument("--mail must be log, dir:PATH or smtp://HOST:PORT");
}

} // namespace velnor::accountd
