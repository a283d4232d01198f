// Mail through a relay: a scripted SMTP peer on loopback stands in for the MTA.
#include "mail/SmtpMailer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace velnor::accountd;

namespace {

// Accepts one connection, answers every command with success and keeps what
// it was sent.
class ScriptedRelay {
public:
    // The socket binds to port 0 on loopback, so the kernel picks a free port, and getsockname
    // then reads that port back into port. The serving thread starts last, once listen has run, so
    // a client that connects right after construction is queued until accept.
    ScriptedRelay() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread is joined before the listener is closed, so the destructor waits until serve has
    // returned.
    ~ScriptedRelay() {
        waitUntilDone();
        ::close(m_listener);
    }

    int port = 0;
    std::string transcript; // read only after the relay thread has finished

    // The joinable check lets both the test's explicit call and the destructor's call happen
    // without joining twice.
    void waitUntilDone() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Serves one client. Input is split on CRLF, and a partial line stays in pending across recv
    // calls until its end arrives.
    void serve() {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        // With MSG_NOSIGNAL, a send to a peer that has gone away returns an error instead of
        // raising SIGPIPE, which would end the test process.
        const auto say = [&](const std::string& line) {
            ::send(peer, line.data(), line.size(), MSG_NOSIGNAL);
        };
        say("220 relay ready\r\n");
        std::string pending;
        bool inData = false;
        char buffer[4096];
        for (;;) {
            const auto n = ::recv(peer, buffer, sizeof buffer, 0);
            // Zero means the client closed the connection, and a negative value is an error; both
            // end the loop.
            if (n <= 0)
                break;
            // The transcript keeps the raw bytes, including the message body that the line parser
            // skips over.
            transcript.append(buffer, static_cast<std::size_t>(n));
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (inData) {
                    // Inside DATA, only a line holding a single "." ends the message; every other
                    // line is body text and gets no reply.
                    if (line == ".") {
                        inData = false;
                        say("250 queued\r\n");
                    }
                } else if (line == "DATA") {
                    inData = true;
                    say("354 go ahead\r\n");
                } else if (line == "QUIT") {
                    // QUIT is answered and the peer closed here; the close after the loop covers
                    // only the other way out.
                    say("221 bye\r\n");
                    ::close(peer);
                    return;
                } else {
                    say("250-relay\r\n250 ok\r\n");
                }
            }
        }
        ::close(peer);
    }

    int m_listener = -1;
    std::thread m_thread;
};

TEST(SmtpMailer, HandsTheCodeToTheRelay) {
    ScriptedRelay relay;
    {
        SmtpMailer mailer("127.0.0.1", relay.port, "accounts@velnor.test");
        mailer.send({"user@example.com", "verify", "123456"});
    } // the destructor delivers what is queued before returning
    // The mailer is gone by now; waiting for the thread keeps the rule that transcript is read
    // only after the relay has finished.
    relay.waitUntilDone();

    EXPECT_NE(relay.transcript.find("MAIL FROM:<accounts@velnor.test>\r\n"), std::string::npos);
    EXPECT_NE(relay.transcript.find("RCPT TO:<user@example.com>\r\n"), std::string::npos);
    EXPECT_NE(relay.transcript.find("Subject: Your Velnor verification code\r\n"),
              std::string::npos);
    EXPECT_NE(relay.transcript.find("123456"), std::string::npos);
    // The end-of-data line followed straight by QUIT shows that the message was ended and the
    // session then closed, in that order.
    EXPECT_NE(relay.transcript.find("\r\n.\r\nQUIT\r\n"), std::string::npos);
}

TEST(SmtpMailer, AnUnreachableRelayIsLoggedNotThrown) {
    // A port that was just free: nothing listens there.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);

    // Only the absence of an exception is checked, for both the constructor and send.
    EXPECT_NO_THROW({
        SmtpMailer mailer("127.0.0.1", ntohs(address.sin_port), "accounts@velnor.test");
        mailer.send({"user@example.com", "reset", "654321"});
    });
}

} // namespace
