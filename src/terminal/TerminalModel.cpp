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

    static TerminalCell convert(const TerminalModel& m, const VTermScreenCell& in) {
        // Most cells use the default colours: skip the palette lookup for them.
        const auto resolve = [&m](VTermColor c) {
            if (VTERM_COLOR_IS_INDEXED(&c))
                vterm_screen_convert_color_to_rgb(m.m_screen, &c);
            return toArgb(c);
        };
        TerminalCell out;
        out.ch = in.chars[0];
        out.fg = VTERM_COLOR_IS_DEFAULT_FG(&in.fg) ? m.m_palette.foreground : resolve(in.fg);
        out.bg = VTERM_COLOR_IS_DEFAULT_BG(&in.bg) ? m.m_palette.background : resolve(in.bg);
        if (in.attrs.reverse)
            std::swap(out.fg, out.bg);
        out.attrs = uint8_t((in.attrs.bold ? TerminalCell::Bold : 0) |
                            (in.attrs.italic ? TerminalCell::Italic : 0) |
                            (in.attrs.underline ? TerminalCell::Underline : 0) |
                            (in.attrs.strike ? TerminalCell::Strike : 0));
        out.width = uint8_t(in.width);
        if (in.chars[0] == uint32_t(-1)) {
            // libvterm marks the right half of a wide character this way.
            out.ch = 0;
            out.width = 0;
        }
        return out;
    }

    static int damage(VTermRect rect, void* user) {
        self(user).markRows(rect.start_row, rect.end_row);
        return 1;
    }

    static int moveRect(VTermRect dest, VTermRect src, void* user) {
        TerminalModel& m = self(user);
        const bool wholeScreenUp = dest.start_col == 0 && dest.end_col == m.m_cols &&
                                   dest.start_row == 0 && src.end_row == m.m_rows &&
                                   src.start_row > 0 && src.start_col == 0 &&
                                   src.end_col == m.m_cols;
        if (wholeScreenUp && !m.m_damage.everything) {
            // Rows already dirty move up with their content; the rows that
            // scrolled in at the bottom are repainted by the damage that follows.
            const int n = src.start_row;
            auto& rows = m.m_damage.dirtyRows;
            std::rotate(rows.begin(), rows.begin() + std::min<int>(n, int(rows.size())),
                        rows.end());
            std::fill(rows.end() - std::min<int>(n, int(rows.size())), rows.end(), true);
            m.m_damage.scrolledLines += n;
            m.notifyChanged();
        } else {
            m.markRows(dest.start_row, dest.end_row);
        }
        return 1;
    }

    static int moveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
        TerminalModel& m = self(user);
        m.m_cursor = {pos.row, pos.col, visible != 0};
        m.markRows(oldpos.row, oldpos.row + 1);
        m.markRows(pos.row, pos.row + 1);
        return 1;
    }

    static int setTermProp(VTermProp prop, VTermValue* val, void* user) {
        TerminalModel& m = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            m.m_cursor.visible = val->boolean != 0;
            m.markRows(m.m_cursor.row, m.m_cursor.row + 1);
            return 1;
        case VTERM_PROP_ALTSCREEN:
            m.m_altScreen = val->boolean != 0;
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

    static int resize(int, int, void*) { return 1; }

    static int pushLine(int cols, const VTermScreenCell* cells, void* user) {
        TerminalModel& m = self(user);
        if (m.m_scrollbackLimit <= 0)
            return 1;
        std::vector<TerminalCell> line;
        if (int(m.m_scrollback.size()) >= m.m_scrollbackLimit) {
            // Reuse the oldest line's storage: a flood of output then costs no
            // allocation per line once the history is full.
            line = std::move(m.m_scrollback.front());
            m.m_scrollback.pop_front();
        }
        line.resize(size_t(cols));
        for (int i = 0; i < cols; ++i)
            line[size_t(i)] = convert(m, cells[i]);
        m.m_scrollback.push_back(std::move(line));
        ++m.m_damage.linesPushedToScrollback;
        m.notifyChanged();
        return 1;
    }

    static int popLine(int cols, VTermScreenCell* cells, void* user) {
        TerminalModel& m = self(user);
        if (m.m_scrollback.empty())
            return 0;
        const std::vector<TerminalCell>& line = m.m_scrollback.back();
        for (int i = 0; i < cols; ++i) {
            VTermScreenCell& c = cells[i];
            c = VTermScreenCell{};
            if (size_t(i) < line.size()) {
                const TerminalCell& src = line[size_t(i)];
                c.chars[0] = src.ch;
                c.width = char(src.width);
                c.fg = toVTerm(src.fg);
                c.bg = toVTerm(src.bg);
                c.attrs.bold = (src.attrs & TerminalCell::Bold) != 0;
                c.attrs.italic = (src.attrs & TerminalCell::Italic) != 0;
                c.attrs.underline = (src.attrs & TerminalCell::Underline) != 0;
                c.attrs.strike = (src.attrs & TerminalCell::Strike) != 0;
            } else {
                c.width = 1;
                c.fg = toVTerm(m.m_palette.foreground);
                c.bg = toVTerm(m.m_palette.background);
            }
        }
        m.m_scrollback.pop_back();
        m.m_damage.everything = true;
        m.notifyChanged();
        return 1;
    }

    static void output(const char* s, size_t len, void* user) {
        TerminalModel& m = self(user);
        if (m.m_output)
            m.m_output(s, len);
    }

    static const VTermScreenCallbacks& screenCallbacks() {
        static const VTermScreenCallbacks callbacks = {
            damage, moveRect, moveCursor, setTermProp, nullptr, resize, pushLine, popLine,
        };
        return callbacks;
    }
};

TerminalModel::TerminalModel(int rows, int cols, int scrollbackLimit,
                             const TerminalPalette& palette)
    : m_rows(std::max(1, rows)), m_cols(std::max(1, cols)),
      m_scrollbackLimit(std::max(0, scrollbackLimit)), m_palette(palette) {
    m_damage.dirtyRows.assign(size_t(m_rows), false);
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &Callbacks::output, this);

    m_state = vterm_obtain_state(m_vt);
    VTermColor fg = toVTerm(m_palette.foreground);
    VTermColor bg = toVTerm(m_palette.background);
    vterm_state_set_default_colors(m_state, &fg, &bg);
    for (int i = 0; i < 16; ++i) {
        VTermColor c = toVTerm(m_palette.ansi[size_t(i)]);
        vterm_state_set_palette_color(m_state, i, &c);
    }

    m_screen = vterm_obtain_screen(m_vt);
    vterm_screen_set_callbacks(m_screen, &Callbacks::screenCallbacks(), this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
    m_damage.everything = true;
}

TerminalModel::~TerminalModel() {
    vterm_free(m_vt);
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
    vterm_screen_flush_damage(m_screen);
}

void TerminalModel::resize(int rows, int cols) {
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
    m_damage.dirtyRows.assign(size_t(m_rows), false);
    vterm_set_size(m_vt, rows, cols);
    vterm_screen_flush_damage(m_screen);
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
    if (row < 0) {
        const int index = int(m_scrollback.size()) + row;
        if (index < 0 || col < 0)
            return {};
        const auto& line = m_scrollback[size_t(index)];
        if (size_t(col) < line.size())
            return line[size_t(col)];
        return {0, m_palette.foreground, m_palette.background, 0, 1};
    }
    VTermScreenCell in;
    if (row >= m_rows || col < 0 || col >= m_cols ||
        !vterm_screen_get_cell(m_screen, VTermPos{row, col}, &in))
        return {0, m_palette.foreground, m_palette.background, 0, 1};
    return Callbacks::convert(*this, in);
}

QString TerminalModel::lineText(int row) const {
    QString text;
    int width = m_cols;
    if (row < 0) {
        const int index = int(m_scrollback.size()) + row;
        width = index >= 0 ? int(m_scrollback[size_t(index)].size()) : 0;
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

void TerminalModel::notifyChanged() {
    if (m_notified || !m_listener)
        return;
    m_notified = true;
    m_listener->terminalChanged();
}

} // namespace velnor
