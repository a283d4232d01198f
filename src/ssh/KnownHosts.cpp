/*
 * Checks SSH server host keys against a private OpenSSH-format known_hosts file, trusting a key on
 * first use and refusing a changed one. applyTo must run on the session before connecting so that
 * libssh consults only this file. verify then fetches the server key, names the host the way the
 * file keys it, and asks libssh for the lookup state. An unknown host is appended and described in
 * a notice. A changed key throws a report that lists the recorded fingerprints, read back from the
 * file line by line, beside the offered one.
 */
#include "KnownHosts.h"

#include "SshFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>

namespace velnor {

namespace {

QString sha256Fingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t len = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != SSH_OK)
        return QStringLiteral("(unavailable)");
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
    // The hash buffer and the text are both released here; only the copied QString leaves the
    // function.
    ssh_clean_pubkey_hash(&hash);
    const QString out = QString::fromLatin1(text);
    ssh_string_free_char(text);
    return out;
}

QString hostKeyName(const QString& host, int port) {
    // For example host "example" on port 22 stays "example", and on port 2222 becomes
    // "[example]:2222", the form known_hosts uses for other ports.
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

struct KeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyDeleter>;

// Fingerprints of every key the file records for `host` (a changed-key report
// names them; libssh hands back no entry when the key does not match).
QStringList recordedFingerprints(const QString& path, const QString& host) {
    QStringList out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray hostUtf8 = host.toUtf8();
    while (!file.atEnd()) {
        // Each line is read with a 64 KiB cap, and surrounding whitespace is trimmed before the
        // checks.
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The first space-separated field is the comma-separated host list; only an exact match of
        // the whole name counts.
        const QList<QByteArray> names = line.left(line.indexOf(' ')).split(',');
        if (!names.contains(hostUtf8))
            continue;
        ssh_knownhosts_entry* entry = nullptr;
        if (ssh_known_hosts_parse_line(hostUtf8.constData(), line.constData(), &entry) == SSH_OK &&
            entry && entry->publickey)
            out << sha256Fingerprint(entry->publickey);
        // The entry is freed on every matching line, whether or not parsing succeeded.
        SSH_KNOWNHOSTS_ENTRY_FREE(entry);
    }
    return out;
}

} // namespace

QString KnownHosts::defaultPath() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an unset one, falling back to ~/.local/share.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/velnor/known_hosts");
}

void KnownHosts::applyTo(ssh_session session) const {
    const QByteArray path = QFile::encodeName(m_path);
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, path.constData());
    // Setting the global known-hosts option to the same file keeps libssh from consulting the
    // system-wide file.
    ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, path.constData());
}

KnownHosts::Outcome KnownHosts::verify(ssh_session session, QString& recordedNotice) const {
    ssh_key raw = nullptr;
    if (ssh_get_server_publickey(session, &raw) != SSH_OK)
        throw SshFailure(QString::fromUtf8(ssh_get_error(session)));
    const KeyPtr serverKey(raw);
    const QString offered = sha256Fingerprint(serverKey.get());

    char* hostText = nullptr;
    // Port starts at 22, so the default name form is used if the port cannot be read.
    unsigned int port = 22;
    ssh_options_get(session, SSH_OPTIONS_HOST, &hostText);
    ssh_options_get_port(session, &port);
    const QString host = hostKeyName(QString::fromUtf8(hostText), int(port));
    ssh_string_free_char(hostText);

    ssh_knownhosts_entry* entry = nullptr;
    const ssh_known_hosts_e state = ssh_session_get_known_hosts_entry(session, &entry);
    // Only the lookup state is used; the matched entry, if any, is freed at once.
    SSH_KNOWNHOSTS_ENTRY_FREE(entry);

    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        return Outcome::Trusted;
    case SSH_KNOWN_HOSTS_CHANGED:
    // OTHER means the file holds a key for this host but of a different type, handled the same as
    // a changed key.
    case SSH_KNOWN_HOSTS_OTHER: {
        const QStringList recorded = recordedFingerprints(m_path, host);
        throw SshFailure(
            QStringLiteral("Host key verification failed: the host key of %1 has changed. "
                           "Recorded key: %2. Offered key: %3 (%4). If the server's key was "
                           "replaced on purpose, remove the line for %1 from %5 and connect "
                           "again.")
                .arg(host,
                     recorded.isEmpty() ? QStringLiteral("(unreadable)")
                                        : recorded.join(QStringLiteral(", ")),
                     offered,
                     QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(serverKey.get()))),
                     m_path));
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
        const QFileInfo file(m_path);
        // The file's folder must exist before libssh can append to it; it is then limited to its
        // owner.
        if (!QDir().mkpath(file.absolutePath()))
            throw SshFailure(QStringLiteral("Cannot create %1").arg(file.absolutePath()));
        QFile::setPermissions(file.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (ssh_session_update_known_hosts(session) != SSH_OK)
            throw SshFailure(QStringLiteral("Cannot record the host key of %1 in %2: %3")
                                 .arg(host, m_path, QString::fromUtf8(ssh_get_error(session))));
        recordedNotice =
            QStringLiteral("Permanently added %1 (%2) to %3.\r\nHost key fingerprint: %4")
                .arg(host, QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(serverKey.get()))),
                     m_path, offered);
        // Recorded tells the caller a new key was written, so the notice in recordedNotice should
        // be shown.
        return Outcome::Recorded;
    }
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    // SSH_KNOWN_HOSTS_ERROR breaks out of the switch to reach this throw, as does any state the
    // switch does not list.
    throw SshFailure(QStringLiteral("Cannot check the host key of %1 against %2: %3")
                         .arg(host, m_path, QString::fromUtf8(ssh_get_error(session))));
}

} // namespace velnor
