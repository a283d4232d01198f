#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace velnor {

// Vault files and decrypted documents come from disk and from the network, so
// they are parsed with limits: text longer than kMaxJsonTextSize or nested deeper
// than kMaxJsonDepth is refused. Any refusal or syntax error throws FormatFailure.
inline constexpr std::size_t kMaxJsonTextSize = 256u * 1024u * 1024u;
inline constexpr int kMaxJsonDepth = 64;

[[nodiscard]] nlohmann::ordered_json parseJsonText(std::string_view text);

} // namespace velnor
