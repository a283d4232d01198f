#pragma once

#include <QByteArray>

namespace velnor {

// Bytes from OpenSSL's cryptographically secure generator; throws Failure when the
// generator cannot deliver (never silently returns weak bytes).
[[nodiscard]] QByteArray secureRandomBytes(int count);

} // namespace velnor
