/*
 * Gives each message purpose its subject and plain-text body.
 */
#include "mail/Mailer.h"

namespace velnor::accountd {

std::string MailMessage::subject() const {
    // Only "verify" and "reset" are matched; any other purpose, "notice" included, gets the
    // already-registered texts below.
    if (purpose == "verify")
        return "Your Velnor verification code";
    if (purpose == "reset")
        return "Your Velnor password reset code";
    return "Sign-up attempt for your Velnor account";
}

std::string MailMessage::text() const {
    if (purpose == "verify")
        return "Your Velnor verification code is " + code.value_or("") +
               ".\r\nIt is valid for 10 minutes. If you did not sign up, ignore this mail.\r\n";
    if (purpose == "reset")
        return "Your Velnor password reset code is " + code.value_or("") +
               ".\r\nIt is valid for 10 minutes. If you did not ask for it, ignore this mail; "
               "your password stays as it is.\r\n";
    return "Someone tried to create a Velnor account with this address, which already has "
           "one.\r\nIf it was you, log in instead, or use \"Forgot Password?\" to set a new "
           "password. Otherwise no action is needed.\r\n";
}

} // namespace velnor::accountd
