#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace velnor {

// What an SSH session needs to log in. Exactly one of password / privateKey is
// used; an absent password means the password provider has nothing to offer.
struct SshConnectionSettings {
    QString host;
    int port = 22;
    QString username;
    std::optional<QString> password;
    std::optional<QString> privateKey; // PEM or OpenSSH text
    QString passphrase;                // empty: the key is read without one
    QString knownHostsPath;
    QString terminalType = QStringLiteral("xterm-256color");
    int columns = 80;
    int rows = 24;
    int keepAliveSeconds = 10;
    // Empty: an interactive shell on a pseudo-terminal of the size above.
    // Otherwise this command runs without a pseudo-terminal, so its output
    // arrives byte for byte (no line-end translation) as for `ssh host cmd`.
    QString command;
};

// One interactive SSH shell, or one remote command (see `command`). All
// network work happens in a worker thread of its own; this object lives on the
// UI thread and hears from the worker only through queued signals, so a slow or hostile server
// never blocks the UI.
//
// Phases run in order and are torn down in reverse: TCP connect, SSH
// handshake, host key check, authentication, channel, pseudo-terminal and
// shell, then the data loop. close() (or the destructor) abandons the attempt
// wherever it is and closes everything it opened.
class SshSession : public QObject {
    Q_OBJECT

public:
    explicit SshSession(SshConnectionSettings settings, QObject* parent = nullptr);
    ~SshSession() override;

    void start();
    // Queues bytes for the remote shell's input; dropped unless established.
    void write(const QByteArray& bytes);
    void close();

    bool isEstablished() const { return m_established; }

    // Output kept in flight between the worker and the UI. The worker stops
    // reading the channel beyond this, so SSH flow control slows the server
    // instead of memory growing when the UI falls behind.
    static constexpr qsizetype kMaxBytesInFlight = 4 << 20;

signals:
    // A host key seen for the first time was recorded; the text names it.
    void hostKeyRecorded(const QString& notice);
    void established();
    // The attempt failed before the shell opened; the text is shown after
    // "Connection failed: ".
    void failed(const QString& errorText);
    // Remote standard output and standard error, in arrival order.
    void outputReceived(const QByteArray& bytes);
    // The shell ended or the connection was lost after `established`.
    void closed();

private:
    struct Shared;
    void deliverOutput(const QByteArray& bytes);

    SshConnectionSettings m_settings;
    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
    bool m_established = false;
};

} // namespace velnor
