#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velnor::accountd {

// Argon2id through libsodium. The parameters travel inside the stored string,
// so raising them later only affects new hashes; old ones are upgraded at the
// next successful login (see needsRehash).
class PasswordHasher {
public:
    // Never below 19 MiB and 2 passes.
    static constexpr unsigned long long kMinOpsLimit = 2;
    static constexpr std::size_t kMinMemLimit = 19u * 1024 * 1024;

    PasswordHasher(unsigned long long opsLimit = kMinOpsLimit, std::size_t memLimit = kMinMemLimit);

    std::string hash(std::string_view password) const;
    bool verify(std::string_view storedHash, std::string_view password) const;
    bool needsRehash(std::string_view storedHash) const;
    // Spends the same effort as verify() against a real hash, so an unknown
    // e-mail address answers as slowly as a wrong password.
    void verifyAgainstDummy(std::string_view password) const;

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    std::string m_dummyHash;
};

} // namespace velnor::accountd
