/*
 * Development mailer that prints one line per message, with its code when there is one, to
 * standard error, and warns once at construction.
 */
#include "mail/LogMailer.h"

#include <iostream>
#include <sstream>

namespace velnor::accountd {

LogMailer::LogMailer() {
    std::cerr << "mail: log mode for local development only: verification and reset codes "
                 "are written to this log instead of being mailed\n";
}

void LogMailer::send(const MailMessage& message) {
    // The line is built in full first so it reaches the stream in one write.
    std::ostringstream line;
    line << "mail to " << message.to << ": " << message.purpose;
    if (message.code)
        line << " code " << *message.code;
    line << '\n';
    std::cerr << line.str() << std::flush;
}

} // namespace velnor::accountd
