#pragma once

#include <QString>
#include <memory>
#include <mutex>

namespace velnor {

// The TCP connection an SSH session runs over. We open it ourselves (rather
// than letting libssh do it) so that Nagle's algorithm is off for every key
// press and so that another thread can tear it down at once: destroy() makes
// every blocking read or write on it fail, which is how an abandoned connection
// attempt is stopped wherever it is.
class TcpSSHSocket {
public:
    // Resolves host and connects to port. Returns early, with nullptr, when
    // cancelFd becomes readable first. Throws SshFailure with the system's text.
    static std::unique_ptr<TcpSSHSocket> connect(const QString& host, int port, int cancelFd);

    ~TcpSSHSocket();
    TcpSSHSocket(const TcpSSHSocket&) = delete;
    TcpSSHSocket& operator=(const TcpSSHSocket&) = delete;

    int fd() const;
    // Hands the descriptor to a new owner (libssh closes it when its session is
    // freed). destroy() stops working once the owner has closed it, so the
    // owner calls forget() right before.
    int release();
    void forget();
    // Shuts the connection down in both directions; safe from any thread.
    void destroy();

private:
    explicit TcpSSHSocket(int fd) : m_fd(fd) {}

    mutable std::mutex m_mutex;
    int m_fd = -1;
    bool m_owned = true;
};

} // namespace velnor
