#pragma once

#include <QString>
#include <libssh/libssh.h>

namespace velnor {

// Velnor's own record of server host keys, in OpenSSH known_hosts format
// (keyed "[host]:port" for ports other than 22). Keys are trusted on first
// use; a different key afterwards is refused.
class KnownHosts {
public:
    enum class Outcome { Trusted, Recorded };

    // $XDG_DATA_HOME/velnor/known_hosts (~/.local/share when unset).
    static QString defaultPath();

    explicit KnownHosts(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Points the session at this file and nothing else (no global file, no
    // ~/.ssh), so that the server's key is negotiated and checked against it.
    void applyTo(ssh_session session) const;

    // Checks the connected session's host key. A key seen for the first time
    // is written to the file and `recordedNotice` describes it; a changed key
    // throws SshFailure naming the host, both fingerprints and the file.
    Outcome verify(ssh_session session, QString& recordedNotice) const;

private:
    QString m_path;
};

} // namespace velnor
