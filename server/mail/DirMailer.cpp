/*
 * Turns each message into a small JSON document and drops it into a folder as its own file. The
 * folder is created when the mailer is built, and send builds the body, picks a unique name,
 * writes a hidden temporary file and then renames it, so a reader of the folder sees only complete
 * files. Failures are logged, not thrown.
 */
#include "mail/DirMailer.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace velnor::accountd {

DirMailer::DirMailer(std::filesystem::path folder) : m_folder(std::move(folder)) {
    // Creates missing parent folders too; a failure here throws, so a bad path stops the service
    // at start-up.
    std::filesystem::create_directories(m_folder);
}

void DirMailer::send(const MailMessage& message) {
    using namespace std::chrono;
    // Milliseconds since the epoch, used both in the body and as the first part of the file name.
    const auto sentAt = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    nlohmann::ordered_json body = {{"to", message.to},
                                   {"purpose", message.purpose},
                                   {"code", message.code ? nlohmann::ordered_json(*message.code)
                                                         : nlohmann::ordered_json(nullptr)},
                                   {"subject", message.subject()},
                                   {"text", message.text()},
                                   {"sentAt", sentAt}};
    // Pretty-printed with two-space indentation and ended with a newline.
    const std::string content = body.dump(2) + "\n";

    // The sequence number keeps names unique and, within one process, in the
    // order the messages were sent.
    char name[64];
    // Name is "<ms>-<sequence, zero-padded to 6>-<pid>.json"; the pid keeps apart files of two
    // processes writing into the same folder.
    std::snprintf(name, sizeof name, "%lld-%06u-%d.json", static_cast<long long>(sentAt),
                  m_sequence.fetch_add(1), static_cast<int>(::getpid()));
    const auto finalPath = m_folder / name;
    // The leading dot and ".tmp" suffix keep the half-written file apart from finished ones until
    // the rename.
    const auto tempPath = m_folder / (std::string(".") + name + ".tmp");

    // Mode 0600, because the file can hold a verification or reset code.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && ::write(fd, content.data(), content.size()) ==
                                   static_cast<ssize_t>(content.size());
    if (fd >= 0)
        ::close(fd);
    std::error_code error;
    if (ok)
        std::filesystem::rename(tempPath, finalPath, error);
    // Covers both a failed write and a failed rename: the temporary file is removed and the
    // problem only logged, as Mailer::send must not throw.
    if (!ok || error) {
        std::filesystem::remove(tempPath, error);
        std::cerr << "mail: could not write a " << message.purpose << " message into " << m_folder
                  << "\n";
    }
}

} // namespace velnor::accountd
