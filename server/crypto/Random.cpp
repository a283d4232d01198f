/*
 * Supplies the service's random material from libsodium: raw bytes, decimal digit strings and hex
 * identifiers, with randomId built on randomBytes.
 */
#include "crypto/Random.h"

#include "crypto/Digest.h"

#include <sodium.h>

namespace velnor::accountd {

std::string randomBytes(std::size_t count) {
    // The string is sized first and filled in place; a count of 0 gives an empty string.
    std::string out(count, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string randomDigits(std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

std::string randomId() {
    return toHex(randomBytes(16));
}

} // namespace velnor::accountd
