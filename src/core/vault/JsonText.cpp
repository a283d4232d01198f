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

// Refuses nesting deeper than kMaxJsonDepth in one quick pass over the text, so
// that the parser (and later every recursive walk over the tree) never meets it.
// Brackets inside strings do not count; anything else malformed is left for the
// parser to report.
void checkNestingDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw FormatFailure(QStringLiteral("JSON text is nested too deeply"));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

nlohmann::ordered_json parseJsonText(std::string_view text) {
    if (text.size() > kMaxJsonTextSize)
        throw FormatFailure(QStringLiteral("JSON text is too large"));
    checkNestingDepth(text);
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw FormatFailure(describe(error));
    }
}

} // namespace velnor
