/*
 * Helpers that the route handlers share for reading JSON request bodies, checking fields and
 * client input, and writing JSON replies. Each check refuses by throwing ApiError with the status
 * and message the client receives. Handlers call them in sequence and let the first failure end
 * the request.
 */
#include "api/Json.h"

#include "ApiError.h"

#include <algorithm>

namespace velnor::accountd {

Json parseBody(const httplib::Request& request, std::size_t limit) {
    // The size is checked before parsing, so an oversized body is never parsed.
    if (request.body.size() > limit)
        throw ApiError(413, "Request body is too large");
    // With exceptions turned off, malformed text parses to a discarded value. That value is not an
    // object, so it ends in the 400 below.
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object())
        throw ApiError(400, "Request body must be a JSON object");
    return body;
}

const std::string& requireText(const Json& body, const char* field, std::size_t maxBytes) {
    const auto it = body.find(field);
    if (it == body.end() || !it->is_string())
        throw ApiError(400, std::string("Field \"") + field + "\" is required and must be text");
    // The returned reference points into body, so the caller must keep body alive while it uses
    // the text.
    const auto& text = it->get_ref<const std::string&>();
    if (text.size() > maxBytes)
        throw ApiError(400, std::string("Field \"") + field + "\" is too long");
    return text;
}

std::int64_t requireInteger(const Json& body, const char* field) {
    const auto it = body.find(field);
    // Unsigned values above INT64_MAX are refused so that the conversion below cannot wrap. A
    // number with a fraction, such as 1.5, is not an integer and is refused as well.
    if (it == body.end() || !(it->is_number_integer()) ||
        (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX))
        throw ApiError(400, std::string("Field \"") + field +
                                "\" is required and must be a whole number");
    return it->get<std::int64_t>();
}

std::string truncateUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

void reply(httplib::Response& response, const Json& body, int status) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void appendJsonString(std::string& out, const std::string& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    if (plain) {
        out.push_back('"');
        out.append(text);
        out.push_back('"');
    } else {
        out.append(Json(text).dump());
    }
}

std::string normalizeEmail(const std::string& text) {
    // Trim surrounding blanks; inside the address none are allowed.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    std::string email = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    const auto at = email.find('@');
    // The address needs exactly one @, neither first nor last, at most 254 bytes, and no spaces or
    // control bytes. An all-blank input is empty by this point and fails.
    const bool wellFormed = email.size() <= 254 && at != std::string::npos && at > 0 &&
                            at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
                            std::none_of(email.begin(), email.end(),
                                         [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
    if (!wellFormed)
        throw ApiError(400, "Please enter a valid email");
    return email;
}

void checkNewPassword(const std::string& password) {
    if (password.size() < 8)
        throw ApiError(400, "Password must be at least 8 characters");
}

std::string clientAddress(const httplib::Request& request, bool trustForwardedFor) {
    if (trustForwardedFor && request.has_header("X-Forwarded-For")) {
        const std::string chain = request.get_header_value("X-Forwarded-For");
        // Only the entry after the last comma is used, trimmed of spaces, so "a, b" gives "b". An
        // entry that is all blank falls back to the peer address.
        const auto comma = chain.rfind(',');
        std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
        const auto first = last.find_first_not_of(' ');
        if (first != std::string::npos)
            return last.substr(first, last.find_last_not_of(' ') - first + 1);
    }
    return request.remote_addr;
}

} // namespace velnor::accountd
