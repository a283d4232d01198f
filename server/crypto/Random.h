#pragma once

#include <cstddef>
#include <string>

namespace velnor::accountd {

// All randomness of the service comes from libsodium's CSPRNG.
std::string randomBytes(std::size_t count);
// `count` decimal digits, each uniformly distributed (no modulo bias).
std::string randomDigits(std::size_t count);
// A 128-bit random identifier in lower-case hex, used for account and session ids.
std::string randomId();

} // namespace velnor::accountd
