/*
 * Opens the TCP connection an SSH session runs over and tracks who closes it. connect() resolves
 * the host and tries each returned address in order, using a non-blocking connect that a readable
 * cancel descriptor can interrupt. It wraps the first success, made blocking with Nagle off.
 * Afterwards release() hands closing to another owner, forget() drops the number, and destroy()
 * shuts the connection from any thread, all under one mutex.
 */
#include "TcpSSHSocket.h"

#include "SshFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velnor {

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Connects one address without blocking past a cancellation. Returns the
// connected descriptor, -1 on failure (errno set), or -2 when cancelled.
int connectOne(const addrinfo* ai, int cancelFd) {
    const int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
    for (;;) {
        // With cancelFd negative, only the socket is polled. The wait has no timeout. A readable
        // cancel descriptor or a poll failure other than EINTR is reported as cancellation.
        const int n = ::poll(fds, cancelFd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (fds[1].revents & POLLIN)) {
            ::close(fd);
            return -2;
        }
        // Any event on the socket, including error or hang-up, ends the wait. SO_ERROR then tells
        // a finished connect from a failed one.
        if (fds[0].revents)
            break;
    }
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    // libssh expects a blocking socket; reads are bounded by our own poll.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

std::unique_ptr<TcpSSHSocket> TcpSSHSocket::connect(const QString& host, int port, int cancelFd) {
    if (port < 1 || port > 65535)
        throw SshFailure(QStringLiteral("Invalid port %1").arg(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        throw SshFailure(QStringLiteral("Failed host lookup: '%1' (%2)")
                             .arg(host, QString::fromLocal8Bit(::gai_strerror(rc))));
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    // Reported only if no address was returned. Otherwise it holds the errno of the last address
    // tried, so earlier addresses' errors are not shown.
    int lastError = ECONNREFUSED;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd = connectOne(ai, cancelFd);
        // Cancellation stops the whole walk, not just this address.
        if (fd == -2)
            return nullptr;
        if (fd >= 0)
            return std::unique_ptr<TcpSSHSocket>(new TcpSSHSocket(fd));
        lastError = errno;
    }
    throw SshFailure(QStringLiteral("Connection to %1 port %2 failed: %3")
                         .arg(host)
                         .arg(port)
                         .arg(systemText(lastError)));
}

TcpSSHSocket::~TcpSSHSocket() {
    std::lock_guard lock(m_mutex);
    // After release() the descriptor belongs to libssh and is not closed here. After forget(),
    // m_fd is -1.
    if (m_fd >= 0 && m_owned)
        ::close(m_fd);
}

int TcpSSHSocket::fd() const {
    std::lock_guard lock(m_mutex);
    return m_fd;
}

int TcpSSHSocket::release() {
    std::lock_guard lock(m_mutex);
    m_owned = false;
    return m_fd;
}

void TcpSSHSocket::forget() {
    std::lock_guard lock(m_mutex);
    // Makes destroy() a no-op, for use just before the new owner closes the descriptor.
    m_fd = -1;
}

void TcpSSHSocket::destroy() {
    std::lock_guard lock(m_mutex);
    // The descriptor number stays valid for the thread using it, while its blocking reads and
    // writes fail instead of waiting.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

} // namespace velnor
