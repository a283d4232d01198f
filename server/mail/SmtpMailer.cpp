/*
 * Queues messages in memory and delivers them one at a time on a single worker thread over plain
 * SMTP. send only appends to a bounded queue and wakes the worker; run takes messages off under
 * the mutex and calls deliver outside it. Each delivery opens its own connection, walks the SMTP
 * dialogue and closes it, so one failing message does not affect the next. The destructor sets
 * m_stopping and joins the worker, which first empties the queue.
 */
#include "mail/SmtpMailer.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <netdb.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace velnor::accountd {

namespace {

// Upper bound on waiting messages; beyond it new messages are dropped with a log line instead of
// growing memory.
constexpr std::size_t kMaxQueued = 1000;

class SmtpConnection {
public:
    // Resolves the host and tries each returned address in turn until one connects; the loop stops
    // at the first socket that connects.
    SmtpConnection(const std::string& host, int port) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
            throw std::runtime_error("cannot resolve " + host);
        for (auto* a = found; a && m_fd < 0; a = a->ai_next) {
            m_fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (m_fd < 0)
                continue;
            // 30-second send and receive timeouts keep a stalled relay from blocking the worker,
            // and with it all later mail, indefinitely.
            timeval timeout{30, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            if (::connect(m_fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
        ::freeaddrinfo(found);
        if (m_fd < 0)
            throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port));
    }
    ~SmtpConnection() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SmtpConnection(const SmtpConnection&) = delete;
    SmtpConnection& operator=(const SmtpConnection&) = delete;

    // Reads one (possibly multi-line) reply and checks its code class.
    void expect(char codeClass) {
        std::string line;
        do {
            // Multi-line replies carry '-' after the three-digit code ("250-SIZE"); reading goes
            // on until a line without it, whose first digit decides.
            line = readLine();
        } while (line.size() >= 4 && line[3] == '-');
        if (line.empty() || line[0] != codeClass)
            throw std::runtime_error("relay answered: " + line);
    }
    void command(const std::string& text, char codeClass) {
        write(text + "\r\n");
        expect(codeClass);
    }
    void write(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // send may take only part of the data, so it loops; MSG_NOSIGNAL turns a closed peer
            // into an error instead of SIGPIPE.
            const auto n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("connection to the relay lost");
            sent += static_cast<std::size_t>(n);
        }
    }

private:
    std::string readLine() {
        std::string line;
        char c;
        // Lines are capped at 4096 characters; a longer line is returned cut off. Carriage returns
        // are dropped, so CRLF and LF endings read the same.
        while (line.size() < 4096) {
            const auto n = ::recv(m_fd, &c, 1, 0);
            if (n <= 0)
                throw std::runtime_error("connection to the relay lost");
            if (c == '\n')
                break;
            if (c != '\r')
                line.push_back(c);
        }
        return line;
    }

    int m_fd = -1;
};

std::string rfc5322Date() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buffer[64];
    // Date header in UTC, with weekday and month names from strftime.
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return buffer;
}

// Lines starting with "." are doubled so the relay never mistakes them for the end.
std::string dotStuffed(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // Example: a line ".x" is sent as "..x".
        if (lineStart && c == '.')
            out.push_back('.');
        out.push_back(c);
        lineStart = c == '\n';
    }
    return out;
}

} // namespace

SmtpMailer::SmtpMailer(std::string host, int port, std::string from)
    : m_host(std::move(host)), m_port(port), m_from(std::move(from)), m_worker([this] { run(); }) {}

SmtpMailer::~SmtpMailer() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so the worker cannot miss it between checking its wait condition and
        // sleeping.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void SmtpMailer::send(const MailMessage& message) {
    {
        std::lock_guard lock(m_mutex);
        // A full queue drops the message and returns; nothing throws, as Mailer::send requires.
        if (m_queue.size() >= kMaxQueued) {
            std::cerr << "mail: relay queue full, dropping a " << message.purpose << " message\n";
            return;
        }
        m_queue.push_back(message);
    }
    // Notified after the lock is released so the worker does not wake up only to block on the
    // mutex.
    m_wake.notify_one();
}

void SmtpMailer::run() {
    for (;;) {
        MailMessage next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            // Pending mail is still delivered on shutdown: a user may be
            // waiting for the code that was just promised.
            if (m_queue.empty())
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            // Runs outside the lock, so send keeps queuing while a delivery waits on the relay.
            deliver(next);
        } catch (const std::exception& e) {
            // A failed message is logged and dropped; there is no retry.
            std::cerr << "mail: " << next.purpose << " message not delivered: " << e.what() << "\n";
        }
    }
}

void SmtpMailer::deliver(const MailMessage& message) {
    SmtpConnection smtp(m_host, m_port);
    // The relay's greeting must be a 2xx reply before any command is sent.
    smtp.expect('2');
    smtp.command("EHLO velnor-accountd", '2');
    smtp.command("MAIL FROM:<" + m_from + ">", '2');
    smtp.command("RCPT TO:<" + message.to + ">", '2');
    // DATA is answered with 354, hence the '3' class.
    smtp.command("DATA", '3');
    smtp.write("From: Velnor <" + m_from + ">\r\nTo: <" + message.to +
               ">\r\nSubject: " + message.subject() + "\r\nDate: " + rfc5322Date() +
               "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
               dotStuffed(message.text()));
    smtp.command(".", '2');
    smtp.command("QUIT", '2');
}

} // namespace velnor::accountd
