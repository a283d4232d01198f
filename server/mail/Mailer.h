#pragma once

#include <memory>
#include <optional>
#include <string>

namespace velnor::accountd {

// What the service mails: a verification code after sign-up ("verify"), a
// password reset code ("reset"), or a notice that someone tried to sign up
// with an address that already has an account ("notice", no code).
struct MailMessage {
    std::string to;
    std::string purpose;
    std::optional<std::string> code;

    std::string subject() const;
    std::string text() const;
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Must not throw for delivery problems: the caller has already answered the
    // user as if the mail went out, so a failure is logged instead.
    virtual void send(const MailMessage& message) = 0;
};

// Builds the mailer for `--mail`: "log", "dir:PATH" or "smtp://HOST:PORT".
// Throws std::invalid_argument for anything else.
std::unique_ptr<Mailer> makeMailer(const std::string& spec, const std::string& from);

} // namespace velnor::accountd
