/*
 * Reads and atomically replaces a single vault file, guarding reads by size and JSON shape, and
 * removes temporaries that interrupted writes leave behind. Reads open the file, refuse oversized
 * content, read at most one byte past the limit, parse the text and insist on a JSON object. A
 * write serialises the envelope and passes it to writeAtomically. That step writes a same-folder
 * temporary through an owning Descriptor, fsyncs and closes it, renames it over the target and
 * then fsyncs the folder. Stamps built from stat let callers tell whether the file on disk is
 * still the version they last saw.
 */
#include "vault/VaultFile.h"

#include "crypto/CryptoFailures.h"
#include "vault/JsonText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velnor {
namespace {

[[noreturn]] void failWithErrno(const QString& action, const QString& path, int error) {
    // Every system-call failure in this file becomes one Failure whose text is action, path and
    // the strerror message.
    throw Failure(QStringLiteral("%1 %2: %3")
                      .arg(action, path, QString::fromLocal8Bit(std::strerror(error))));
}

// Closes a descriptor on every exit path.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        // A negative value means the descriptor is already closed (see close()), so it is not
        // closed twice.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now and reports close's own failure (NFS reports write errors there).
    int close() {
        const int result = ::close(m_fd);
        // Marking the descriptor closed keeps the destructor from closing a number that may
        // already belong to another open file.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

void writeAll(int fd, const char* data, std::size_t size, const QString& path) {
    // write may accept fewer bytes than asked; e.g. with 10 bytes left and 4 written, data
    // advances 4 and 6 remain for the next pass.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A call interrupted by a signal before writing anything is retried rather than
            // reported.
            if (errno == EINTR)
                continue;
            failWithErrno(QStringLiteral("Cannot write"), path, errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

bool VaultFile::exists() const {
    return QFileInfo(m_path).isFile();
}

std::optional<FileStamp> VaultFile::stamp() const {
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return std::nullopt;
    // The modification time is folded into nanoseconds; e.g. 2 s and 500 ns gives 2000000500, so
    // changes within the same second still alter the stamp.
    return FileStamp{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                     static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec};
}

nlohmann::ordered_json VaultFile::readJson() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot open %1: %2").arg(m_path, file.errorString()));
    // A vault file far beyond any real vault is refused before it is read.
    if (file.size() > static_cast<qint64>(kMaxJsonTextSize))
        throw Failure(QStringLiteral("Vault file is too large"));
    // Reading at most one byte past the limit keeps the buffer bounded even if the file grew after
    // the size check.
    const QByteArray content = file.read(static_cast<qint64>(kMaxJsonTextSize) + 1);
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString()));
    auto json = parseJsonText({content.constData(), static_cast<std::size_t>(content.size())});
    if (!json.is_object())
        throw FormatFailure(QStringLiteral("Vault file is not a JSON object"));
    return json;
}

VaultEnvelope VaultFile::readEnvelope() const {
    return VaultEnvelope::fromJson(readJson());
}

void VaultFile::writeEnvelope(const VaultEnvelope& envelope) const {
    const std::string text = envelope.toJson().dump();
    writeAtomically(m_path,
                    QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
}

void VaultFile::remove() const {
    const QByteArray path = QFile::encodeName(m_path);
    // A file that is already gone counts as removed; any other unlink error throws.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        failWithErrno(QStringLiteral("Cannot delete"), m_path, errno);
}

// Temporary files are "." + file name + "." + six mkstemp characters, hidden and
// easy to recognise as ours.
static QString temporaryPrefix(const QFileInfo& target) {
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".");
}

void VaultFile::removeStaleTemporaries() const {
    const QFileInfo target(m_path);
    const QString prefix = temporaryPrefix(target);
    const QDir folder = target.absoluteDir();
    // Each '?' matches one character, so only names with exactly six characters after the prefix,
    // the mkstemp suffix length, are removed.
    const QStringList stale = folder.entryList({prefix + QStringLiteral("??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        QFile::remove(folder.filePath(name));
}

void VaultFile::writeAtomically(const QString& path, const QByteArray& content) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // The temporary sits in the target's own folder, so the rename below stays within one file
    // system and replaces the file in a single step.
    QByteArray tempName = QFile::encodeName(folder + QLatin1Char('/') + temporaryPrefix(target) +
                                            QStringLiteral("XXXXXX"));

    // mkstemp creates the file with mode 0600, which the vault keeps.
    Descriptor temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (temp.get() < 0)
        failWithErrno(QStringLiteral("Cannot create a file in"), folder, errno);
    const QString tempPath = QFile::decodeName(tempName);
    try {
        writeAll(temp.get(), content.constData(), static_cast<std::size_t>(content.size()),
                 tempPath);
        // The data must be on disk before the rename; otherwise a crash could leave the new name
        // pointing at incomplete content.
        if (::fsync(temp.get()) != 0)
            failWithErrno(QStringLiteral("Cannot flush"), tempPath, errno);
        if (temp.close() != 0)
            failWithErrno(QStringLiteral("Cannot write"), tempPath, errno);
        // Until this rename succeeds the old file is untouched, so any failure above leaves the
        // previous vault in place.
        if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
            failWithErrno(QStringLiteral("Cannot replace"), path, errno);
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }

    // The rename is durable only once the folder's entry is on disk.
    Descriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        failWithErrno(QStringLiteral("Cannot flush folder"), folder, errno);
}

} // namespace velnor
