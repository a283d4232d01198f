#pragma once

#include "ScreenBuffer.h"
#include "ScrollbackRing.h"
#include "TerminalCell.h"
#include "TerminalPalette.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct VTerm;
struct VTermState;

namespace velnor {

// What changed since the view last drew. Rows are screen rows (0 = top).
struct TerminalDamage {
    std::vector<bool> dirtyRows;
    // Whole-screen upward scroll, in lines, that happened before the rows in
    // `dirtyRows` were changed: a view may move its old pixels up by this much.
    int scrolledLines = 0;
    // Lines that entered the scrollback, so a view scrolled into history can
    // keep showing the same lines.
    int linesPushedToScrollback = 0;
    bool everything = false;

    bool any() const;
};

// Told, at most once between two takeDamage() calls, that the model changed.
// The model never calls into the UI otherwise: the view reads cells at draw time.
class TerminalModelListener {
public:
    virtual ~TerminalModelListener() = default;
    virtual void terminalChanged() = 0;
};

// The terminal emulator's state. libvterm's state layer parses the byte stream
// and runs the VT state machine (cursor, modes, scroll regions, pen); the cells
// live in our own screen buffers, and lines scrolled off the top move into our
// own capped history. libvterm's own screen layer is not used: it moves every
// cell of the screen for each scrolled line and hands history lines over cell
// by cell, which made it the slowest part of a flood of output.
class TerminalModel {
public:
    static constexpr int kDefaultScrollbackLimit = 10000;

    enum class MouseMode { None, Click, Drag, Move };

    struct Cursor {
        int row = 0;
        int col = 0;
        bool visible = true;
    };

    using OutputHandler = std::function<void(const char* data, size_t len)>;

    explicit TerminalModel(int rows = 24, int cols = 80,
                           int scrollbackLimit = kDefaultScrollbackLimit,
                           const TerminalPalette& palette = {});
    ~TerminalModel();
    TerminalModel(const TerminalModel&) = delete;
    TerminalModel& operator=(const TerminalModel&) = delete;

    // Remote output. Bytes are fed as a stream: a UTF-8 character or an escape
    // sequence split across two calls is joined by the parser.
    void write(const char* data, size_t len);
    void write(const QByteArray& bytes) { write(bytes.constData(), size_t(bytes.size())); }

    void resize(int rows, int cols);
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    // Everything the emulator emits (typed keys, pastes, mouse reports, answers
    // to the remote's queries) goes to this one handler.
    void setOutputHandler(OutputHandler handler) { m_output = std::move(handler); }
    void sendKey(int vtermKey, int vtermModifiers);
    void sendChar(char32_t c, int vtermModifiers);
    void sendText(const QString& text);
    // Wraps the text in bracketed-paste markers when the remote asked for them.
    void paste(const QString& text);
    // One wheel step at a cell, reported only while the remote wants mouse events.
    void sendWheel(int row, int col, bool up);

    void setListener(TerminalModelListener* listener) { m_listener = listener; }
    TerminalDamage takeDamage();

    // Rows count from the top of the screen; negative rows reach into the
    // scrollback (-1 is the newest history line).
    TerminalCell cell(int row, int col) const;
    QString lineText(int row) const;
    QStringList screenLines() const;
    int scrollbackSize() const { return m_scrollback.size(); }
    int scrollbackLimit() const { return m_scrollback.limit(); }

    Cursor cursor() const { return m_cursor; }
    bool altScreen() const { return m_altScreen; }
    MouseMode mouseMode() const { return m_mouseMode; }
    const TerminalPalette& palette() const { return m_palette; }

private:
    // libvterm calls back through these trampolines (defined in the .cpp).
    struct Callbacks;
    friend struct Callbacks;

    // The pen: what new characters and erased cells look like.
    struct Pen {
        uint32_t fg = 0;
        uint32_t bg = 0;
        uint8_t attrs = 0;
        bool reverse = false;
    };

    ScreenBuffer& screen() { return m_altScreen ? m_alternate : m_primary; }
    const ScreenBuffer& screen() const { return m_altScreen ? m_alternate : m_primary; }
    void updatePenCell();
    void syncCursor();
    // Lines that leave the screen while it is reversed keep that look in the history.
    void reverseRowsForHistory(int count);
    // libvterm's resize, applied to our buffers: shrinking moves top lines into
    // the history, growing brings them back. `cursorRowShift` tells libvterm
    // how far the cursor's line moved.
    void resizeBuffers(int rows, int cols, int& cursorRowShift);
    void markRow(int row) {
        if (row >= 0 && row < m_rows)
            m_damage.dirtyRows[size_t(row)] = true;
        notifyChanged();
    }
    void markRows(int first, int last);
    void notifyChanged() {
        if (!m_notified && m_listener) {
            m_notified = true;
            m_listener->terminalChanged();
        }
    }

    VTerm* m_vt = nullptr;
    VTermState* m_state = nullptr;
    int m_rows;
    int m_cols;
    TerminalPalette m_palette;
    std::array<uint32_t, 256> m_indexedColours{};
    Pen m_pen;
    // The pen as a cell, colours resolved and reverse video applied.
    TerminalCell m_penCell;
    ScreenBuffer m_primary;
    ScreenBuffer m_alternate;
    ScrollbackRing m_scrollback;
    // DECSCNM: the whole screen shown in reverse video.
    bool m_screenReversed = false;
    TerminalDamage m_damage;
    bool m_notified = false;
    Cursor m_cursor;
    bool m_altScreen = false;
    MouseMode m_mouseMode = MouseMode::None;
    OutputHandler m_output;
    QByteArray m_utf8Carry;
    TerminalModelListener* m_listener = nullptr;
};

} // namespace velnor
