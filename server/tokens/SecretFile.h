#pragma once

#include <string>

namespace velnor::accountd {

// Reads the token-signing secret from `path`, creating it with 32 random bytes
// and mode 0600 when it does not exist. Several instances behind a load
// balancer share one secret by sharing this file. Throws std::runtime_error
// with a message for the operator when the file is unusable.
std::string loadOrCreateSecret(const std::string& path);

} // namespace velnor::accountd
