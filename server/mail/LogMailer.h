#pragma once

#include "mail/Mailer.h"

namespace velnor::accountd {

// Development mode: writes each message, code included, to standard error.
// The service says so loudly when it starts in this mode.
class LogMailer final : public Mailer {
public:
    LogMailer();
    void send(const MailMessage& message) override;
};

} // namespace velnor::accountd
