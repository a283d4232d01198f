/*
 * Turns what the terminal and the key bar send into UTF-8 bytes for the remote, applying the key
 * bar's latched Ctrl and Alt. Terminal text is rewritten per character. Key bar sequences change
 * only for the arrows and the ESC prefix.
 */
#include "InputEncoder.h"

#include <QList>
#include <array>
#include <utility>

namespace velnor {

namespace {
constexpr char32_t kEsc = 27;
constexpr char32_t kBackspace = 8;
constexpr char32_t kDelete = 127;
} // namespace

QByteArray encodeTerminalOutput(const QString& text, ModifierLatches latches) {
    std::u32string out;
    out.reserve(size_t(text.size()) * (latches.alt ? 2 : 1));
    for (char32_t c : text.toUcs4()) {
        if (latches.ctrl) {
            // Ctrl maps letters of either case to codes 1 to 26: 'C' is 67 minus 64 and 'c' is 99
            // minus 96, both giving 3. Other characters except DEL pass unchanged.
            if (c >= U'A' && c <= U'Z')
                c -= 64;
            else if (c >= U'a' && c <= U'z')
                c -= 96;
            else if (c == kDelete)
                c = kBackspace;
        }
        // With Alt, each character gets its own ESC, so "ab" becomes ESC a ESC b. This is why the
        // reserve above doubles.
        if (latches.alt)
            out.push_back(kEsc);
        out.push_back(c == kBackspace || c == kDelete ? kDelete : c);
    }
    return QString::fromUcs4(out.data(), qsizetype(out.size())).toUtf8();
}

QByteArray encodeVirtualKey(const QString& sequence, ModifierLatches latches) {
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> ctrlArrows = {{
        {QLatin1StringView("\033[A"), QLatin1StringView("\033[1;5A")},
        {QLatin1StringView("\033[B"), QLatin1StringView("\033[1;5B")},
        {QLatin1StringView("\033[C"), QLatin1StringView("\033[1;5C")},
        {QLatin1StringView("\033[D"), QLatin1StringView("\033[1;5D")},
    }};
    QString out = sequence;
    if (latches.ctrl) {
        for (const auto& [plain, withCtrl] : ctrlArrows) {
            // Only an exact match of an unmodified arrow sequence is replaced, so a sequence that
            // already carries modifiers is left as it is.
            if (sequence == plain) {
                out = withCtrl;
                break;
            }
        }
    }
    // Alt is applied after Ctrl: Ctrl+Alt+Up gives ESC ESC [1;5A.
    if (latches.alt)
        out.prepend(QChar(0x1B));
    return out.toUtf8();
}

} // namespace velnor
