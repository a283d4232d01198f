#pragma once

#include <QByteArray>
#include <QString>

namespace velnor {

// The key bar's latching modifiers as they apply to what goes to the remote.
struct ModifierLatches {
    bool ctrl = false;
    bool alt = false;
};

// Text the terminal emits (typed keys already turned into sequences, pastes,
// mouse reports, replies) is rewritten one character at a time: a latched Ctrl
// turns letters into control codes, a latched Alt puts ESC before every
// character, and backspace always leaves as DEL.
QByteArray encodeTerminalOutput(const QString& text, ModifierLatches latches);

// A key bar key's sequence: Ctrl only changes the four arrows, Alt prefixes the
// whole sequence with one ESC.
QByteArray encodeVirtualKey(const QString& sequence, ModifierLatches latches);

} // namespace velnor
