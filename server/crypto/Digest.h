#pragma once

#include <string>
#include <string_view>

namespace velnor::accountd {

// Raw 32-byte SHA-256 of `data`.
std::string sha256(std::string_view data);
// Raw 32-byte HMAC-SHA-256 of `data` under `key`.
std::string hmacSha256(std::string_view key, std::string_view data);

// Compares in time that depends only on the lengths, so a caller guessing a
// code or token learns nothing from how quickly it was refused.
bool constantTimeEquals(std::string_view a, std::string_view b);

std::string toHex(std::string_view bytes);
// Base64 with the URL alphabet and no padding, as JSON Web Tokens use it.
std::string base64UrlEncode(std::string_view bytes);
// Returns false when `text` is not valid unpadded base64url.
bool base64UrlDecode(std::string_view text, std::string& out);

} // namespace velnor::accountd
