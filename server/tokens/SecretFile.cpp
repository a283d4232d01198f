/*
 * Creates or loads the token-signing secret shared through a file. createSecret tries an exclusive
 * create, and only the process that wins it writes the random bytes. Everyone, the creator
 * included, then reads the file through loadOrCreateSecret. That function warns when group or
 * other permission bits are set and refuses content shorter than the secret size. Errors become
 * std::runtime_error messages that include the path and strerror(errno).
 */
#include "tokens/SecretFile.h"

#include "crypto/Random.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velnor::accountd {

namespace {
constexpr std::size_t kSecretBytes = 32;

// Reads errno when it is called, so it must be built right after the failing system call.
std::runtime_error fileError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Returns true when this call wrote the file and false when it already existed. Other open
// failures throw.
bool createSecret(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    // O_EXCL: when two instances start at once, only one writes the secret.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw fileError("Cannot create the token secret file", path);
    }
    const std::string secret = randomBytes(kSecretBytes);
    // A short write and a failed fsync are treated alike. Either one throws after the descriptor
    // is closed.
    const bool written =
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        throw fileError("Cannot write the token secret file", path);
    return true;
}
} // namespace

std::string loadOrCreateSecret(const std::string& path) {
    // The return value is not needed: the file is read back in both cases.
    createSecret(path);
    struct stat info {};
    // A stat failure skips the warning. The read below then reports the problem.
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
        std::cerr << "warning: the token secret file " << path
                  << " can be read by other users; chmod 600 it\n";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw fileError("Cannot read the token secret file", path);
    std::ostringstream content;
    content << in.rdbuf();
    std::string secret = content.str();
    // Longer content is accepted and returned whole; only fewer than 32 bytes is refused.
    if (secret.size() < kSecretBytes)
        throw std::runtime_error("The token secret file " + path + " holds fewer than " +
                                 std::to_string(kSecretBytes) + " bytes");
    return secret;
}

} // namespace velnor::accountd
