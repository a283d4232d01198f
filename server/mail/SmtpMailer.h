#pragma once

#include "mail/Mailer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace velnor::accountd {

// Hands messages to an SMTP relay (for example the host's own MTA, which takes
// care of TLS and onward delivery). Sending happens on a background thread, so
// a request never waits for the relay and its answer time does not tell
// whether a mail was sent for an address.
class SmtpMailer final : public Mailer {
public:
    SmtpMailer(std::string host, int port, std::string from);
    ~SmtpMailer() override;

    void send(const MailMessage& message) override;

private:
    void run();
    void deliver(const MailMessage& message);

    std::string m_host;
    int m_port;
    std::string m_from;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<MailMessage> m_queue;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace velnor::accountd
