/*
 * Builds the virtual key bar's table once and hands out the same table on every call. Each entry
 * pairs a label with an optional text to send, an optional icon name and a key type. Hide, Ctrl
 * and Alt carry no text, so whatever handles them has to act on the type, not on the sequence.
 */
#include "VirtualKeys.h"

namespace velnor {

const std::vector<VirtualKeyData>& virtualKeys() {
    using T = VirtualKeyType;
    // Turns a Latin-1 literal into the optional text a key sends; the keys that send nothing use
    // std::nullopt instead.
    const auto s = [](const char* text) {
        return std::optional<QString>(QString::fromLatin1(text));
    };
    // A function-local static is built on the first call, and C++ makes that first build
    // thread-safe; the returned reference stays valid until the program exits.
    static const std::vector<VirtualKeyData> keys = {
        {"Hide", std::nullopt, "keyboard_hide", T::Action},
        {"Esc", s("\033"), {}, T::Action},
        {"Tab", s("\t"), {}, T::Action},
        {"Ctrl", std::nullopt, {}, T::Toggle},
        {"Alt", std::nullopt, {}, T::Toggle},
        {"-", s("-"), {}, T::Character},
        {"/", s("/"), {}, T::Character},
        {":", s(":"), {}, T::Character},
        {"Home", s("\033[H"), "first_page", T::Character},
        {"Up", s("\033[A"), "arrow_upward", T::Character},
        {"End", s("\033[F"), "last_page", T::Character},
        {"Left", s("\033[D"), "arrow_back", T::Character},
        {"Down", s("\033[B"), "arrow_downward", T::Character},
        {"Right", s("\033[C"), "arrow_forward", T::Character},
        // The F-key codes skip 16 and 22, as every xterm-compatible terminal does.
        {"F1", s("\033OP"), {}, T::Character},
        {"F2", s("\033OQ"), {}, T::Character},
        {"F3", s("\033OR"), {}, T::Character},
        {"F4", s("\033OS"), {}, T::Character},
        {"F5", s("\033[15~"), {}, T::Character},
        {"F6", s("\033[17~"), {}, T::Character},
        {"F7", s("\033[18~"), {}, T::Character},
        {"F8", s("\033[19~"), {}, T::Character},
        {"F9", s("\033[20~"), {}, T::Character},
        {"F10", s("\033[21~"), {}, T::Character},
        {"F11", s("\033[23~"), {}, T::Character},
        {"F12", s("\033[24~"), {}, T::Character},
    };
    return keys;
}

} // namespace velnor
