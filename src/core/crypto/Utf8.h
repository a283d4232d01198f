#pragma once

#include "crypto/SecretBytes.h"

#include <string_view>

namespace velnor {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isWellFormedUtf8(std::string_view bytes) noexcept;

// The bytes unchanged when well-formed; otherwise every malformed sequence is
// replaced by U+FFFD. The input is wiped when a replacement copy is made.
SecretBytes replaceMalformedUtf8(SecretBytes bytes);

} // namespace velnor
