#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velnor::accountd {

// HS256 JSON Web Tokens. The algorithm is fixed here, never read from the
// token: a header naming anything but HS256 (including "none") is refused.
std::string signHs256(const nlohmann::json& claims, std::string_view key);

// The claims of a token whose signature checks out under `key`, or nothing.
// Expiry and issuer are the caller's business.
std::optional<nlohmann::json> verifyHs256(std::string_view token, std::string_view key);

} // namespace velnor::accountd
