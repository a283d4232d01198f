#include "TerminalModel.h"

#include <QList>
#include <algorithm>
#include <vterm.h>

namespace velnor {

namespace {

uint32_t toArgb(const VTermColor& c) {
    return 0xFF000000u | (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) |
           uint32_t(c.rgb.blue);
}

VTermColor toVTerm(uint32_t argb) {
    VTermColor c;
    vterm_color_rgb(&c, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
    return c;
}

} // namespace

bool TerminalDamage::any() const {
    return everything || scrolledLines > 0 || linesPushedToScrollback > 0 ||
           std::find(dirtyRows.begin(), dirtyRows.end(), true) != dirtyRows.end();
}

struct TerminalModel::Callbacks {
    static TerminalModel& self(void* user) { return *static_cast<TerminalModel*>(user); }

    static CellRect toRect(VTermRect r) { return {r.start_row, r.end_row, r.start_col, r.end_col}; }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        TerminalModel& m = self(user);
        if (info->protected_cell) {
            TerminalCell pen = m.m_penCell;
            pen.attrs |= TerminalCell::Protected;
            m.screen().put(pos.row, pos.col, info->chars[0], info->width, pen);
        } else {
            m.screen().put(pos.row, pos.col, info->chars[0], info->width, m.m_penCell);
        }
        m.markRow(pos.row);
        return 1;
    }

    static int moveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
        TerminalModel& m = self(user);
        m.m_cursor = {pos.row, pos.col, visible != 0};
        m.markRow(oldpos.row);
        m.markRow(pos.row);
        return 1;
    }

    static int scrollRect(VTermRect r, int downward, int rightward, void* user) {
        TerminalModel& m = self(user);
        const CellRect rect = toRect(r);
        const int height = rect.bottom - rect.top;
        const bool fullWidth = rect.left == 0 && rect.right == m.m_cols;
        // Lines leave into the history only from the top of the main screen,
        // and only when they move out rather than being wiped by a scroll
        // larger than the region.
        const bool intoHistory = !m.m_altScreen && downward > 0 && downward < height &&
                                 rightward == 0 && rect.top == 0 && fullWidth;
        if (intoHistory && m.m_screenReversed)
            m.reverseRowsForHistory(downward);
        m.screen().scroll(rect, downward, rightward, m.m_penCell,
                          intoHistory ? &m.m_scrollback : nullptr);
        if (intoHistory && m.m_scrollback.limit() > 0)
            m.m_damage.linesPushedToScrollback += downward;

        const bool wholeScreenUp = intoHistory && rect.bottom == m.m_rows;
        if (wholeScreenUp && !m.m_damage.everything) {
            // Rows already dirty move up with their content; the rows that
            // scrolled in at the bottom are new.
            auto& rows = m.m_damage.dirtyRows;
            std::rotate(rows.begin(), rows.begin() + downward, rows.end());
            std::fill(rows.end() - downward, rows.end(), true);
            m.m_damage.scrolledLines += downward;
            m.notifyChanged();
        } else {
            m.markRows(rect.top, rect.bottom);
        }
        return 1;
    }

    static int erase(VTermRect r, int selective, void* user) {
        TerminalModel& m = self(user);
        m.screen().erase(toRect(r), m.m_penCell, selective != 0);
        m.markRows(r.start_row, r.end_row);
        return 1;
    }

    static int initPen(void* user) {
        TerminalModel& m = self(user);
        m.m_pen = Pen{m.m_palette.foreground, m.m_palette.background, 0, false};
        m.updatePenCell();
        return 1;
    }

    static uint32_t resolve(const TerminalModel& m, const VTermColor& colour) {
        return VTERM_COLOR_IS_INDEXED(&colour) ? m.m_indexedColours[colour.indexed.idx]
                                               : toArgb(colour);
    }

    static uint8_t withFlag(uint8_t attrs, uint8_t flag, bool on) {
        return on ? uint8_t(attrs | flag) : uint8_t(attrs & ~flag);
    }

    static int setPenAttr(VTermAttr attr, VTermValue* val, void* user) {
        TerminalModel& m = self(user);
        Pen& pen = m.m_pen;
        switch (attr) {
        case VTERM_ATTR_BOLD:
            pen.attrs = withFlag(pen.attrs, TerminalCell::Bold, val->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            pen.attrs = withFlag(pen.attrs, TerminalCell::Underline, val->number != 0);
            break;
        case VTERM_ATTR_ITALIC:
            pen.attrs = withFlag(pen.attrs, TerminalCell::Italic, val->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            pen.attrs = withFlag(pen.attrs, TerminalCell::Strike, val->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            pen.reverse = val->boolean != 0;
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.fg = VTERM_COLOR_IS_DEFAULT_FG(&val->color) ? m.m_palette.foreground
                                                            : resolve(m, val->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.bg = VTERM_COLOR_IS_DEFAULT_BG(&val->color) ? m.m_palette.background
                                                            : resolve(m, val->color);
            break;
        default:
            // Blink and alternative fonts are not drawn.
            return 1;
        }
        m.updatePenCell();
        return 1;
    }

    static int setTermProp(VTermProp prop, VTermValue* val, void* user) {
        TerminalModel& m = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            m.m_cursor.visible = val->boolean != 0;
            m.markRow(m.m_cursor.row);
            return 1;
        case VTERM_PROP_ALTSCREEN:
            // libvterm clears the alternate screen itself right after this.
            m.m_altScreen = val->boolean != 0;
            m.m_damage.everything = true;
            m.notifyChanged();
            return 1;
        case VTERM_PROP_REVERSE:
            m.m_screenReversed = val->boolean != 0;
            m.m_damage.everything = true;
            m.notifyChanged();
            return 1;
        case VTERM_PROP_MOUSE:
            m.m_mouseMode = val->number == VTERM_PROP_MOUSE_CLICK  ? MouseMode::Click
                            : val->number == VTERM_PROP_MOUSE_DRAG ? MouseMode::Drag
                            : val->number == VTERM_PROP_MOUSE_MOVE ? MouseMode::Move
                                                                   : MouseMode::None;
            return 1;
        default:
            // The window title and icon name are deliberately not kept: nothing
            // shows them and nothing may ever report them back to the remote.
            return 1;
        }
    }

    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        self(user).resizeBuffers(rows, cols, delta->row);
        return 1;
    }

    static int setLineInfo(int row, const VTermLineInfo* newInfo, const VTermLineInfo* oldInfo,
                           void* user) {
        TerminalModel& m = self(user);
        if (newInfo->doublewidth == oldInfo->doublewidth &&
            newInfo->doubleheight == oldInfo->doubleheight)
            return 1;
        // Double-width lines are drawn at normal width; the right half, which
        // such a line can no longer reach, is cleared as a real terminal would.
        if (newInfo->doublewidth)
            m.screen().erase({row, row + 1, m.m_cols / 2, m.m_cols}, m.m_penCell);
        m.markRow(row);
        return 1;
    }

    static void output(const char* s, size_t len, void* user) {
        TerminalModel& m = self(user);
        if (m.m_output)
            m.m_output(s, len);
    }

    // No moverect: libvterm only falls back to it when scrollrect declines,
    // and scrollRect() handles every scroll itself.
    static const VTermStateCallbacks& stateCallbacks() {
        static const VTermStateCallbacks callbacks = {
            putGlyph,   moveCursor,  scrollRect, nullptr, erase,       initPen,
            setPenAttr, setTermProp, nullptr,    resize,  setLineInfo,
        };
        return callbacks;
    }
};

TerminalModel::TerminalModel(int rows, int cols, int scrollbackLimit,
                             const TerminalPalette& palette)
    : m_rows(std::max(1, rows)), m_cols(std::max(1, cols)),
      m_palette(palette), m_pen{palette.foreground, palette.background, 0, false},
      m_penCell{0, palette.foreground, palette.background, 0, 1},
      m_primary(m_rows, m_cols, m_penCell), m_alternate(m_rows, m_cols, m_penCell),
      m_scrollback(scrollbackLimit) {
    m_damage.dirtyRows.assign(size_t(m_rows), false);
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &Callbacks::output, this);

    m_state = vterm_obtain_state(m_vt);
    vterm_state_set_callbacks(m_state, &Callbacks::stateCallbacks(), this);
    VTermColor fg = toVTerm(m_palette.foreground);
    VTermColor bg = toVTerm(m_palette.background);
    vterm_state_set_default_colors(m_state, &fg, &bg);
    for (int i = 0; i < 16; ++i) {
        VTermColor c = toVTerm(m_palette.ansi[size_t(i)]);
        vterm_state_set_palette_color(m_state, i, &c);
    }
    // The palette never changes after this (the remote cannot set it), so
    // indexed colours are resolved from a table instead of asking libvterm
    // twice per coloured cell.
    for (size_t i = 0; i < m_indexedColours.size(); ++i) {
        VTermColor c;
        vterm_color_indexed(&c, uint8_t(i));
        vterm_state_convert_color_to_rgb(m_state, &c);
        m_indexedColours[i] = toArgb(c);
    }
    vterm_state_reset(m_state, 1);
    m_damage.everything = true;
}

TerminalModel::~TerminalModel() {
    vterm_free(m_vt);
}

void TerminalModel::updatePenCell() {
    m_penCell.fg = m_pen.reverse ? m_pen.bg : m_pen.fg;
    m_penCell.bg = m_pen.reverse ? m_pen.fg : m_pen.bg;
    m_penCell.attrs = m_pen.attrs;
}

void TerminalModel::reverseRowsForHistory(int count) {
    // The history keeps what the lines looked like when they left the screen.
    for (int row = 0; row < count && row < m_rows; ++row)
        for (TerminalCell& c : m_primary.line(row))
            std::swap(c.fg, c.bg);
}

void TerminalModel::resizeBuffers(int rows, int cols, int& cursorRowShift) {
    const int oldRows = m_rows;
    const int oldCols = m_cols;
    if (!m_altScreen && rows < oldRows) {
        // Shrinking: rows below the last non-blank one (or the cursor's) are
        // dropped first; then top lines move into the history until the rest
        // fits.
        VTermPos cursor;
        vterm_state_get_cursorpos(m_state, &cursor);
        int lastKept = oldRows - 1;
        for (; lastKept >= rows; --lastKept) {
            const TerminalLine& line = m_primary.line(lastKept);
            const bool blank = std::all_of(line.begin(), line.end(),
                                           [](const TerminalCell& c) { return c.ch == 0; });
            if (!blank || lastKept == cursor.row)
                break;
        }
        // Never more than the cursor's row, though: libvterm only clamps the
        // cursor from below the screen, and a cursor shifted above row 0
        // would write outside it. The cursor's line stays on the screen.
        const int excess = std::min(lastKept + 1 - rows, cursor.row);
        if (excess > 0) {
            if (m_screenReversed)
                reverseRowsForHistory(excess);
            m_primary.scroll({0, oldRows, 0, oldCols}, excess, 0, m_penCell, &m_scrollback);
            cursorRowShift -= excess;
        }
    }

    m_primary.resize(rows, cols, m_penCell);
    m_alternate.resize(rows, cols, m_penCell);
    m_rows = rows;
    m_cols = cols;
    m_damage.dirtyRows.assign(size_t(m_rows), false);

    if (!m_altScreen && rows > oldRows) {
        // Growing: bring the newest history lines back above the screen.
        const TerminalCell blank{0, m_palette.foreground, m_palette.background, 0, 1};
        TerminalLine line;
        for (int added = 0; added < rows - oldRows && m_scrollback.popNewest(line); ++added) {
            m_primary.insertTopLine(std::move(line), blank);
            ++cursorRowShift;
        }
    }
}

namespace {

// Length of an incomplete UTF-8 sequence at the end of [data, data + len), or
// 0 when the text ends on a character boundary (or in bytes that are not UTF-8
// at all, which the parser replaces as usual).
size_t incompleteUtf8Tail(const char* data, size_t len) {
    const size_t lookBack = std::min<size_t>(len, 3);
    for (size_t back = 1; back <= lookBack; ++back) {
        const auto byte = static_cast<unsigned char>(data[len - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: keep looking for the lead byte
        const size_t needed = (byte & 0xE0) == 0xC0   ? 2
                              : (byte & 0xF0) == 0xE0 ? 3
                              : (byte & 0xF8) == 0xF0 ? 4
                                                      : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

} // namespace

void TerminalModel::write(const char* data, size_t len) {
    // libvterm decodes each call on its own, so a character split across two
    // network reads would turn into two replacement characters: an incomplete
    // tail is held back and joined to the next read.
    QByteArray joined;
    if (!m_utf8Carry.isEmpty()) {
        joined = m_utf8Carry;
        joined.append(data, qsizetype(len));
        m_utf8Carry.clear();
        data = joined.constData();
        len = size_t(joined.size());
    }
    const size_t tail = incompleteUtf8Tail(data, len);
    m_utf8Carry = QByteArray(data + len - tail, qsizetype(tail));
    len -= tail;

    // Input goes in in bounded slices, cut on character boundaries: libvterm
    // 0.1.4 decodes a run of text into a stack buffer as long as the run, and a
    // single huge run overflows the stack.
    constexpr size_t kSlice = 4096;
    while (len > 0) {
        size_t n = std::min(len, kSlice);
        if (n < len)
            n -= incompleteUtf8Tail(data, n);
        vterm_input_write(m_vt, data, n);
        data += n;
        len -= n;
    }
    syncCursor();
}

void TerminalModel::syncCursor() {
    // libvterm does not report every cursor move (restoring a saved cursor
    // under left/right margins, for one), so the final position is read back.
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row == m_cursor.row && pos.col == m_cursor.col)
        return;
    markRow(m_cursor.row);
    m_cursor.row = pos.row;
    m_cursor.col = pos.col;
    markRow(m_cursor.row);
}

void TerminalModel::resize(int rows, int cols) {
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    if (rows == m_rows && cols == m_cols)
        return;
    // libvterm resizes its state and calls back into resizeBuffers().
    vterm_set_size(m_vt, rows, cols);
    syncCursor();
    m_damage.everything = true;
    notifyChanged();
}

void TerminalModel::sendKey(int vtermKey, int vtermModifiers) {
    vterm_keyboard_key(m_vt, VTermKey(vtermKey), VTermModifier(vtermModifiers));
}

void TerminalModel::sendChar(char32_t c, int vtermModifiers) {
    vterm_keyboard_unichar(m_vt, uint32_t(c), VTermModifier(vtermModifiers));
}

void TerminalModel::sendText(const QString& text) {
    for (char32_t c : text.toUcs4())
        sendChar(c, VTERM_MOD_NONE);
}

void TerminalModel::paste(const QString& text) {
    vterm_keyboard_start_paste(m_vt);
    // Pasted line breaks arrive as CR, which is what the Enter key sends.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalised.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QByteArray bytes = normalised.toUtf8();
    if (m_output)
        m_output(bytes.constData(), size_t(bytes.size()));
    vterm_keyboard_end_paste(m_vt);
}

void TerminalModel::sendWheel(int row, int col, bool up) {
    vterm_mouse_move(m_vt, row, col, VTERM_MOD_NONE);
    vterm_mouse_button(m_vt, up ? 4 : 5, true, VTERM_MOD_NONE);
}

TerminalDamage TerminalModel::takeDamage() {
    TerminalDamage out = std::move(m_damage);
    m_damage = TerminalDamage{};
    m_damage.dirtyRows.assign(size_t(m_rows), false);
    m_notified = false;
    return out;
}

TerminalCell TerminalModel::cell(int row, int col) const {
    const TerminalCell blank{0, m_palette.foreground, m_palette.background, 0, 1};
    if (row < 0) {
        const int index = m_scrollback.size() + row;
        if (index < 0 || col < 0)
            return {};
        const TerminalLine& line = m_scrollback.at(index);
        return size_t(col) < line.size() ? line[size_t(col)] : blank;
    }
    if (row >= m_rows || col < 0 || col >= m_cols)
        return blank;
    TerminalCell c = screen().line(row)[size_t(col)];
    if (m_screenReversed)
        std::swap(c.fg, c.bg);
    return c;
}

QString TerminalModel::lineText(int row) const {
    QString text;
    int width = m_cols;
    if (row < 0) {
        const int index = m_scrollback.size() + row;
        width = index >= 0 ? int(m_scrollback.at(index).size()) : 0;
    }
    for (int col = 0; col < width; ++col) {
        const TerminalCell c = cell(row, col);
        if (c.width == 0)
            continue; // the right half of a wide character
        if (c.ch == 0)
            text += QLatin1Char(' ');
        else
            text += QString::fromUcs4(&c.ch, 1);
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QStringList TerminalModel::screenLines() const {
    QStringList lines;
    for (int row = 0; row < m_rows; ++row)
        lines << lineText(row);
    return lines;
}

void TerminalModel::markRows(int first, int last) {
    first = std::max(0, first);
    last = std::min(m_rows, last);
    for (int row = first; row < last; ++row)
        m_damage.dirtyRows[size_t(row)] = true;
    notifyChanged();
}

} // namespace velnor
