#include "vault/JsonText.h"

#include "crypto/CryptoFailures.h"

namespace velnor {
namespace {

// nlohmann's parser reports errors like "[json.exception.parse_error.101] parse
// error at line 1, column 2: ...". The user-facing part is what follows the tag.
QString describe(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (const auto tagEnd = text.find("] "); tagEnd != std::string_view::npos)
        text.remove_prefix(tagEnd + 2);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct TooDeep {};

} // namespace

nlohmann::ordered_json parseJsonText(std::string_view text) {
    if (text.size() > kMaxJsonTextSize)
        throw FormatFailure(QStringLiteral("JSON text is too large"));
    // The callback sees the depth of every value as it is read; throwing from it
    // stops the parser before a hostile file can build a deeply nested tree.
    const auto depthGuard = [](int depth, nlohmann::ordered_json::parse_event_t,
                               nlohmann::ordered_json&) {
        if (depth > kMaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end(), depthGuard);
    } catch (const TooDeep&) {
        throw FormatFailure(QStringLiteral("JSON text is nested too deeply"));
    } catch (const nlohmann::json::exception& error) {
        throw FormatFailure(describe(error));
    }
}

} // namespace velnor
