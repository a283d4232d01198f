#pragma once

#include "vault/VaultEnvelope.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// The vault file on disk: one compact JSON envelope in UTF-8. Reads are guarded
// against hostile content (size, nesting, types). Writes replace the file
// atomically: the new content goes to a temporary file in the same folder, is
// flushed and fsynced, renamed over the old file, and the folder is fsynced, so a
// crash or a full disk leaves the old or the new vault, never a broken one. The
// file is created with mode 0600.
// Identifies one version of a file on disk: every atomic replacement makes a new
// inode, and an in-place change moves the size or the modification time.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

class VaultFile {
public:
    static constexpr const char* kFileName = "vault.encrypted";

    explicit VaultFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const noexcept { return m_path; }
    bool exists() const;
    // The file's current stamp, or nothing when it does not exist.
    std::optional<FileStamp> stamp() const;

    // The file's JSON object as it is, unknown keys included. Throws Failure when
    // the file cannot be read and FormatFailure when it is not a JSON object.
    nlohmann::ordered_json readJson() const;
    // readJson() checked as an envelope.
    VaultEnvelope readEnvelope() const;

    void writeEnvelope(const VaultEnvelope& envelope) const;
    // Removes the file when it exists; throws Failure when it cannot.
    void remove() const;

    // Removes temporary files that an interrupted write (a crash, a kill) left in
    // the folder. Only call it where no other write to this file can be running.
    void removeStaleTemporaries() const;

    // The atomic replacement itself, for any small file that must never be torn.
    static void writeAtomically(const QString& path, const QByteArray& content);

private:
    QString m_path;
};

} // namespace velnor
