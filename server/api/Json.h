#pragma once

#include <cstddef>
#include <cstdint>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>

namespace velnor::accountd {

using Json = nlohmann::ordered_json;

// Request bodies other than the vault upload stay far below this.
constexpr std::size_t kSmallBodyLimit = 64 * 1024;
// The vault upload: the encrypted vault with its salt and version.
constexpr std::size_t kUploadBodyLimit = 16 * 1024 * 1024;

// The body as a JSON object; refuses (400/413) anything else.
Json parseBody(const httplib::Request& request, std::size_t limit = kSmallBodyLimit);

// A required text field, at most `maxBytes` long; 400 naming the field otherwise.
const std::string& requireText(const Json& body, const char* field, std::size_t maxBytes = 1024);
std::int64_t requireInteger(const Json& body, const char* field);

// Cuts at most `maxBytes` from valid UTF-8 without splitting a character.
std::string truncateUtf8(const std::string& text, std::size_t maxBytes);

void reply(httplib::Response& response, const Json& body, int status = 200);

// Appends `text` to `out` as a JSON string. Vault data is base64, which needs
// no escaping, so the common case is a plain copy instead of a character walk.
void appendJsonString(std::string& out, const std::string& text);

// Lower-cases and checks an e-mail address; 400 when it cannot be one.
std::string normalizeEmail(const std::string& text);
// Passwords for new accounts and resets: 8 characters at least.
void checkNewPassword(const std::string& password);

// The client's address: the peer, or with a trusted reverse proxy in front the
// last address that proxy appended to X-Forwarded-For.
std::string clientAddress(const httplib::Request& request, bool trustForwardedFor);

} // namespace velnor::accountd
