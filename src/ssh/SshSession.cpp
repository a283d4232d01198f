/*
 * Runs one SSH connection on a detached worker thread, while an SshSession object on the UI thread
 * starts it, feeds it input and hears back only through queued calls. Both sides share a Shared
 * object. The facade pushes input into pendingWrites and rings an eventfd. The worker's run()
 * walks through TCP connect, handshake, host key check, authentication and channel setup, then
 * loops sending input and posting output. bytesInFlight counts output posted but not yet
 * delivered, so the worker stops reading while the UI lags. close() sets the abort flag, detaches
 * the facade and shuts the socket, so the worker unwinds on its own.
 */
#include "SshSession.h"

#include "KnownHosts.h"
#include "SshFailure.h"
#include "TcpSSHSocket.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive, which clients use too
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velnor {

namespace {

using Clock = std::chrono::steady_clock;

// Runs ssh_init and ignores SIGPIPE once per process, however many sessions are constructed,
// through a function-local once_flag.
void initialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        ssh_init();
        // A peer that vanishes must show up as a failed write, not kill the program.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

QString libraryError(ssh_session session) {
    return QString::fromUtf8(ssh_get_error(session));
}

// Guesses whether a key that failed to import needed a passphrase, only to choose the error text.
// PEM text with an ENCRYPTED marker counts. For the OpenSSH format, the base64 body between the
// dashed armour lines is decoded and four bytes at offset 19 are compared with "none". A body of
// 19 bytes or fewer counts as not encrypted.
bool looksEncrypted(const QByteArray& key) {
    if (key.contains("ENCRYPTED"))
        return true; // PKCS#1 / SEC1 with a DEK-Info header, or PKCS#8 encrypted
    if (!key.contains("BEGIN OPENSSH PRIVATE KEY"))
        return false;
    // The OpenSSH format names its cipher right after the magic: "none" or not.
    QByteArray body;
    for (const QByteArray& line : key.split('\n'))
        if (!line.startsWith("-----"))
            body += line.trimmed();
    const QByteArray raw = QByteArray::fromBase64(body);
    return raw.size() > 19 && raw.mid(19, 4) != "none";
}

// An empty passphrase is passed as nullptr, so libssh reads the key without one. On failure the
// three messages differ only by whether a passphrase was given and whether looksEncrypted says
// yes. An encrypted key with a wrong passphrase and a damaged encrypted key therefore give the
// same text. The caller frees the returned key.
ssh_key importKey(const QString& text, const QString& passphrase) {
    const QByteArray pem = text.trimmed().toUtf8();
    const QByteArray pass = passphrase.toUtf8();
    ssh_key key = nullptr;
    const int rc = ssh_pki_import_privkey_base64(
        pem.constData(), passphrase.isEmpty() ? nullptr : pass.constData(), nullptr, nullptr, &key);
    if (rc == SSH_OK && key)
        return key;
    if (passphrase.isEmpty() && looksEncrypted(pem))
        throw SshFailure(QStringLiteral("The private key is encrypted and no passphrase is "
                                        "stored for it"));
    if (!passphrase.isEmpty() && looksEncrypted(pem))
        throw SshFailure(QStringLiteral("Cannot decrypt the private key: wrong passphrase"));
    throw SshFailure(QStringLiteral("Cannot read the private key: unsupported or damaged "
                                    "key format"));
}

// Only notes that libssh took channel data off the socket; the data stays in
// libssh's buffer for the data loop's reads.
int noteChannelData(ssh_session, ssh_channel, void*, uint32_t, int, void* userdata) {
    *static_cast<bool*>(userdata) = true;
    return 0;
}

} // namespace

// State shared by the UI facade and the worker thread. Both hold a shared_ptr to it, so it lives
// until the later of close() and the worker's return. Fields above the mutex are set before the
// worker starts or are atomic.
struct SshSession::Shared : std::enable_shared_from_this<SshSession::Shared> {
    SshConnectionSettings settings;
    // A counter-mode eventfd that wakes the worker. write() adds one, and read() takes the total
    // and resets it to zero, so several wakes before the worker looks collapse into one.
    // Non-blocking, so drainWake never stalls when nothing is pending. It is also the cancel
    // descriptor of the TCP connect.
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> aborted{false};
    // Bytes posted to the UI by dataLoop but not yet passed through deliverOutput. The worker adds
    // to it and the UI thread subtracts.
    std::atomic<qint64> bytesInFlight{0};

    std::mutex mutex; // guards everything below
    std::vector<QByteArray> pendingWrites;
    // Set by run() while the TCP socket exists, so close() can shut it down from the UI thread.
    // Null before the connect and after teardown.
    TcpSSHSocket* socket = nullptr;
    // The UI object to notify. close() sets it to null, after which post() queues nothing.
    SshSession* facade = nullptr;

    ~Shared() { ::close(wakeFd); }

    void wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    void drainWake() const {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd, &value, sizeof value);
    }

    // Runs `call` on the facade's (UI) thread, unless the facade has let go.
    template <typename F> void post(F call) {
        // Checked under the mutex, so a post that races close() either queues before the facade is
        // cleared or is dropped.
        std::lock_guard lock(mutex);
        if (!facade || aborted)
            return;
        QMetaObject::invokeMethod(
            facade,
            [self = shared_from_this(), call = std::move(call)] {
                // Rechecked on the UI thread, since close() may have run after the call was
                // queued. The captured shared_ptr keeps Shared alive until then.
                if (self->facade)
                    call(*self->facade);
            },
            Qt::QueuedConnection);
    }

    void run();
    void authenticate(ssh_session session);
    ssh_channel openShell(ssh_session session);
    void dataLoop(ssh_session session, ssh_channel channel, int fd);
};

// An SshFailure thrown before the shell is up is posted as failed. Once established, leaving the
// data loop for any reason posts closed. While aborted, post() drops both.
void SshSession::Shared::run() {
    std::unique_ptr<TcpSSHSocket> socket;
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    bool wasEstablished = false;

    try {
        // Blocks in name lookup and connect. A wake on wakeFd during the connect makes it return
        // null, and the abort check covers a close() that arrives just after it succeeds.
        // Returning here skips every signal and the teardown, which has nothing to free yet.
        socket = TcpSSHSocket::connect(settings.host, settings.port, wakeFd);
        if (!socket || aborted)
            return;
        {
            std::lock_guard lock(mutex);
            // Published so close() can shut the descriptor down and make the blocking libssh calls
            // below fail.
            this->socket = socket.get();
        }

        session = ssh_new();
        if (!session)
            throw SshFailure(QStringLiteral("Cannot create an SSH session"));
        // Released only after ssh_new has succeeded, so if ssh_new fails the socket object's
        // destructor still closes the descriptor.
        int fd = socket->release(); // libssh closes it when the session is freed
        const QByteArray host = settings.host.toUtf8();
        const QByteArray user = settings.username.toUtf8();
        const unsigned int port = unsigned(settings.port);
        const int noConfig = 0;
        ssh_options_set(session, SSH_OPTIONS_FD, &fd);
        ssh_options_set(session, SSH_OPTIONS_HOST, host.constData());
        ssh_options_set(session, SSH_OPTIONS_PORT, &port);
        ssh_options_set(session, SSH_OPTIONS_USER, user.constData());
        // The user's ~/.ssh/config and known hosts are not ours to follow.
        ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
        const KnownHosts knownHosts(settings.knownHostsPath);
        knownHosts.applyTo(session);

        if (ssh_connect(session) != SSH_OK)
            throw SshFailure(libraryError(session));
        // A close() during the handshake throws an empty failure only to unwind. post() drops it
        // because aborted is set.
        if (aborted)
            throw SshFailure(QString());

        QString notice;
        if (knownHosts.verify(session, notice) == KnownHosts::Outcome::Recorded)
            post([notice](SshSession& s) { emit s.hostKeyRecorded(notice); });

        authenticate(session);
        channel = openShell(session);

        // Set before posting, so a failure from here on is reported through closed rather than
        // failed.
        wasEstablished = true;
        // m_established is set on the UI thread inside the posted call, so write() accepts input
        // only once the UI has handled this.
        post([](SshSession& s) {
            s.m_established = true;
            emit s.established();
        });
        dataLoop(session, channel, fd);
    } catch (const SshFailure& failure) {
        if (!wasEstablished) {
            const QString text = failure.text();
            post([text](SshSession& s) { emit s.failed(text); });
        }
    }

    if (wasEstablished) {
        post([](SshSession& s) {
            s.m_established = false;
            emit s.closed();
        });
    }

    // Torn down in reverse order of opening. After an abort the socket is
    // already shut, so nothing waits for the peer here.
    if (channel) {
        if (!aborted)
            ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
    if (session) {
        if (!aborted)
            ssh_disconnect(session);
        {
            // Cleared under the mutex, and forget() turns destroy() into a no-op. A close()
            // arriving during or after ssh_free therefore cannot shut down a descriptor libssh has
            // already closed.
            std::lock_guard lock(mutex);
            this->socket = nullptr;
        }
        socket->forget();
        ssh_free(session);
    } else {
        std::lock_guard lock(mutex);
        this->socket = nullptr;
    }
}

// The none method succeeds when the server asks for no credentials. SSH_AUTH_ERROR there is a
// failure, not a refusal. A stored private key is preferred over a password when both are set.
// With neither, rc is the unsuccessful none result, so the check at the end throws.
void SshSession::Shared::authenticate(ssh_session session) {
    int rc = ssh_userauth_none(session, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        throw SshFailure(libraryError(session));

    if (settings.privateKey) {
        ssh_key key = importKey(*settings.privateKey, settings.passphrase);
        rc = ssh_userauth_publickey(session, nullptr, key);
        ssh_key_free(key);
    } else if (settings.password) {
        const QByteArray password = settings.password->toUtf8();
        const int methods = ssh_userauth_list(session, nullptr);
        rc = SSH_AUTH_DENIED;
        // Password auth is tried only when the server lists it. Otherwise rc stays DENIED, which
        // lets the keyboard-interactive fallback run.
        if (methods & SSH_AUTH_METHOD_PASSWORD)
            rc = ssh_userauth_password(session, nullptr, password.constData());
        if (rc == SSH_AUTH_DENIED && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
            // Servers that only offer keyboard-interactive ask for the same password.
            rc = ssh_userauth_kbdint(session, nullptr, nullptr);
            // Each round answers every prompt with the password. After eight rounds of further
            // questions the loop stops, and the remaining SSH_AUTH_INFO fails the check below.
            for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
                const int prompts = ssh_userauth_kbdint_getnprompts(session);
                for (int i = 0; i < prompts; ++i)
                    ssh_userauth_kbdint_setanswer(session, unsigned(i), password.constData());
                rc = ssh_userauth_kbdint(session, nullptr, nullptr);
            }
        }
    }
    // Partial success also lands here, so a server wanting a second method is reported with
    // libssh's error text.
    if (rc != SSH_AUTH_SUCCESS)
        throw SshFailure(libraryError(session));
}

// Starts the configured command through exec, without a pseudo-terminal, or else a shell on a
// pseudo-terminal of settings.columns by settings.rows. The caller owns the returned channel.
ssh_channel SshSession::Shared::openShell(ssh_session session) {
    ssh_channel channel = ssh_channel_new(session);
    if (!channel)
        throw SshFailure(libraryError(session));
    const QByteArray term = settings.terminalType.toUtf8();
    const QByteArray command = settings.command.toUtf8();
    const auto startProgram = [&] {
        if (!command.isEmpty())
            return ssh_channel_request_exec(channel, command.constData()) == SSH_OK;
        return ssh_channel_request_pty_size(channel, term.constData(), settings.columns,
                                            settings.rows) == SSH_OK &&
               ssh_channel_request_shell(channel) == SSH_OK;
    };
    if (ssh_channel_open_session(channel) != SSH_OK || !startProgram()) {
        // The error text is read before the channel is freed, and the channel does not leak on the
        // throw path.
        const QString text = libraryError(session);
        ssh_channel_free(channel);
        throw SshFailure(text);
    }
    return channel;
}

// Moves queued input out and channel output to the UI until one of these happens: an abort,
// channel EOF or close, a read or write error, a socket hang-up or a lost connection. It then
// returns so run() posts closed. Each round sends pending writes, reads output unless throttled,
// checks for the end, then polls the socket and wakeFd with a timeout that also schedules
// keep-alives.
void SshSession::Shared::dataLoop(ssh_session session, ssh_channel channel, int fd) {
    constexpr qsizetype kChunk = 256 * 1024;
    // A keepAliveSeconds of zero or less is raised to one second.
    const auto keepAlive = std::chrono::seconds(std::max(1, settings.keepAliveSeconds));
    auto nextKeepAlive = Clock::now() + keepAlive;
    std::vector<char> buffer(64 * 1024);

    // Reading one stream can pull packets of the other stream off the socket
    // into libssh's buffers, where a poll on the socket no longer sees them:
    // a round in which any data arrived is followed by another before the loop
    // sleeps, or such output would wait for the next packet or keep-alive.
    bool dataArrived = false;
    ssh_channel_callbacks_struct callbacks{};
    callbacks.userdata = &dataArrived;
    callbacks.channel_data_function = noteChannelData;
    ssh_callbacks_init(&callbacks);
    // The callback struct lives on this stack frame. RemoveCallbacks detaches it on every return
    // path, so libssh keeps no pointer to it after the loop.
    ssh_set_channel_callbacks(channel, &callbacks);
    struct RemoveCallbacks {
        ssh_channel channel;
        ssh_channel_callbacks callbacks;
        ~RemoveCallbacks() { ssh_remove_channel_callbacks(channel, callbacks); }
    } removeCallbacks{channel, &callbacks};

    while (!aborted) {
        dataArrived = false;
        std::vector<QByteArray> writes;
        {
            std::lock_guard lock(mutex);
            // Swapping takes the whole queue while holding the lock only briefly. Writes queued
            // meanwhile go out next round, which their wake() guarantees.
            writes.swap(pendingWrites);
        }
        for (const QByteArray& bytes : writes) {
            if (ssh_channel_write(channel, bytes.constData(), uint32_t(bytes.size())) == SSH_ERROR)
                return;
        }

        bool moreBuffered = false;
        bool drained = false;
        // While the UI holds kMaxBytesInFlight or more undelivered bytes nothing is read, so
        // libssh's window fills and the server slows. Stream 0 (stdout) then stream 1 (stderr) are
        // read until libssh has nothing buffered, stopping once the chunk reaches kChunk. The
        // chunk can overshoot by less than one buffer, to at most 256 KiB plus 64 KiB minus one
        // byte.
        if (bytesInFlight < kMaxBytesInFlight) {
            QByteArray chunk;
            drained = true;
            for (int stream = 0; stream < 2 && chunk.size() < kChunk; ++stream) {
                for (;;) {
                    const int n = ssh_channel_read_nonblocking(channel, buffer.data(),
                                                               uint32_t(buffer.size()), stream);
                    if (n == SSH_ERROR)
                        return;
                    if (n <= 0)
                        break;
                    chunk.append(buffer.data(), n);
                    if (chunk.size() >= kChunk) {
                        moreBuffered = true;
                        drained = false;
                        break;
                    }
                }
            }
            // Both streams go in one post, counted in bytesInFlight before posting, so the UI's
            // subtraction never precedes the addition.
            if (!chunk.isEmpty()) {
                bytesInFlight += chunk.size();
                post([chunk](SshSession& s) { s.deliverOutput(chunk); });
            }
        }
        // Channel end is honoured only after a round that emptied both streams, so output buffered
        // before EOF is still delivered. When throttled, nothing was read and drained stays false.
        if (drained && (ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel)))
            return;
        if (!ssh_is_connected(session))
            return;

        // When throttled, the socket is polled with no events, so poll reports only hang-up or
        // error there. The worker then sleeps until deliverOutput's wake or the keep-alive.
        // Otherwise data noted by the callback forces a zero-timeout round.
        const bool throttled = bytesInFlight >= kMaxBytesInFlight;
        if (dataArrived && !throttled)
            moreBuffered = true;
        const auto untilKeepAlive =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextKeepAlive - Clock::now());
        pollfd fds[2] = {{fd, short(throttled ? 0 : POLLIN), 0}, {wakeFd, POLLIN, 0}};
        // Example: with the keep-alive due in 2.5 s and nothing buffered, the timeout is 2500 ms.
        // An overdue keep-alive clamps to 0, so it is sent at once.
        const int timeout =
            moreBuffered ? 0
                         : int(std::max<std::chrono::milliseconds::rep>(0, untilKeepAlive.count()));
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            drainWake();
        // Hang-up or error with no readable data ends the loop. With data still readable, the next
        // round reads it first.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN))
            return;
        if (Clock::now() >= nextKeepAlive) {
            ssh_send_keepalive(session);
            nextKeepAlive = Clock::now() + keepAlive;
        }
    }
}

SshSession::SshSession(SshConnectionSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    // Library setup happens here, before any worker thread can use libssh.
    initialiseLibrary();
    if (m_settings.knownHostsPath.isEmpty())
        m_settings.knownHostsPath = KnownHosts::defaultPath();
}

SshSession::~SshSession() {
    close();
}

// Runs at most once per object, so a closed session cannot be restarted. Settings are copied into
// Shared, so the worker never reads the facade's members.
void SshSession::start() {
    if (m_started)
        return;
    m_started = true;
    m_shared = std::make_shared<Shared>();
    m_shared->settings = m_settings;
    m_shared->facade = this;
    // The worker keeps its own reference: close() never waits for it, because
    // name resolution cannot be interrupted and the UI must not block on it.
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

void SshSession::write(const QByteArray& bytes) {
    // Input is dropped until the UI has handled established, and after close(). Empty writes never
    // wake the worker.
    if (!m_shared || !m_established || bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pendingWrites.push_back(bytes);
    }
    m_shared->wake();
}

void SshSession::close() {
    if (!m_shared)
        return;
    {
        // Done under the mutex, so no post() can queue after this block and run() cannot be
        // clearing socket at the same moment. Shutting the socket makes blocking libssh calls
        // fail, which cuts a handshake or authentication short.
        std::lock_guard lock(m_shared->mutex);
        m_shared->facade = nullptr;
        m_shared->aborted = true;
        if (m_shared->socket)
            m_shared->socket->destroy();
    }
    // Interrupts the data loop's poll, or the connect's poll where wakeFd is the cancel
    // descriptor. The worker holds its own reference, so Shared outlives this reset.
    m_shared->wake();
    m_shared.reset();
    m_established = false;
}

void SshSession::deliverOutput(const QByteArray& bytes) {
    emit outputReceived(bytes);
    // A slot handling outputReceived can call close() synchronously and reset m_shared, hence the
    // check after the emit.
    if (!m_shared)
        return;
    // Only the call that takes the count from at or above the limit to below it wakes the worker,
    // which stops reading at the limit. Example with the 4194304-byte limit: before = 4194400 and
    // a 200-byte chunk leaves 4194200, so this call wakes. A later call starting below the limit
    // does not.
    const qint64 before = m_shared->bytesInFlight.fetch_sub(bytes.size());
    if (before >= kMaxBytesInFlight && before - bytes.size() < kMaxBytesInFlight)
        m_shared->wake();
}

} // namespace velnor
