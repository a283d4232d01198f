// Our screen buffers and history replace libvterm's own screen layer, so for
// everything libvterm's screen does right they must give the same cells. This
// feeds the same streams to our model and to libvterm's screen (the reference)
// and compares every cell, the cursor and the history.
#include "terminal/TerminalModel.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vterm.h>

namespace velnor {
namespace {

uint32_t toArgb(VTermColor c) {
    return 0xFF000000u | (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) |
           uint32_t(c.rgb.blue);
}

// libvterm's screen with the same palette, keeping pushed lines like we do.
class ReferenceScreen {
public:
    ReferenceScreen(int rows, int cols) : m_vt(vterm_new(rows, cols)) {
        vterm_set_utf8(m_vt, 1);
        VTermState* state = vterm_obtain_state(m_vt);
        const auto rgb = [](uint32_t argb) {
            VTermColor c;
            vterm_color_rgb(&c, uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
            return c;
        };
        VTermColor fg = rgb(m_palette.foreground);
        VTermColor bg = rgb(m_palette.background);
        vterm_state_set_default_colors(state, &fg, &bg);
        for (int i = 0; i < 16; ++i) {
            VTermColor c = rgb(m_palette.ansi[size_t(i)]);
            vterm_state_set_palette_color(state, i, &c);
        }
        m_screen = vterm_obtain_screen(m_vt);
        static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr,  nullptr,
                                                       nullptr, nullptr, pushLine, popLine};
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
    }
    ~ReferenceScreen() { vterm_free(m_vt); }

    void write(const std::string& bytes) { vterm_input_write(m_vt, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) { vterm_set_size(m_vt, rows, cols); }

    TerminalCell cell(int row, int col) const {
        if (row < 0) {
            const auto& line = m_history[m_history.size() - size_t(-row)];
            if (size_t(col) < line.size())
                return line[size_t(col)];
            return {0, m_palette.foreground, m_palette.background, 0, 1};
        }
        VTermScreenCell in;
        vterm_screen_get_cell(m_screen, VTermPos{row, col}, &in);
        return convert(in);
    }
    int historySize() const { return int(m_history.size()); }
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
        return pos;
    }

private:
    TerminalCell convert(const VTermScreenCell& in) const {
        const auto resolve = [this](VTermColor c) {
            if (VTERM_COLOR_IS_INDEXED(&c))
                vterm_screen_convert_color_to_rgb(m_screen, &c);
            return toArgb(c);
        };
        TerminalCell out;
        out.ch = in.chars[0] == uint32_t(-1) ? 0 : in.chars[0];
        out.width = in.chars[0] == uint32_t(-1) ? 0 : uint8_t(in.width);
        out.fg = VTERM_COLOR_IS_DEFAULT_FG(&in.fg) ? m_palette.foreground : resolve(in.fg);
        out.bg = VTERM_COLOR_IS_DEFAULT_BG(&in.bg) ? m_palette.background : resolve(in.bg);
        if (in.attrs.reverse)
            std::swap(out.fg, out.bg);
        out.attrs = uint8_t((in.attrs.bold ? TerminalCell::Bold : 0) |
                            (in.attrs.italic ? TerminalCell::Italic : 0) |
                            (in.attrs.underline ? TerminalCell::Underline : 0) |
                            (in.attrs.strike ? TerminalCell::Strike : 0));
        return out;
    }
    static int pushLine(int cols, const VTermScreenCell* cells, void* user) {
        auto& self = *static_cast<ReferenceScreen*>(user);
        std::vector<TerminalCell> line;
        for (int i = 0; i < cols; ++i)
            line.push_back(self.convert(cells[i]));
        self.m_history.push_back(std::move(line));
        return 1;
    }
    static int popLine(int cols, VTermScreenCell* cells, void* user) {
        auto& self = *static_cast<ReferenceScreen*>(user);
        if (self.m_history.empty())
            return 0;
        const auto& line = self.m_history.back();
        for (int i = 0; i < cols; ++i) {
            const TerminalCell blank{0, self.m_palette.foreground, self.m_palette.background, 0, 1};
            const TerminalCell& src = size_t(i) < line.size() ? line[size_t(i)] : blank;
            cells[i] = VTermScreenCell{};
            cells[i].chars[0] = src.width == 0 ? uint32_t(-1) : src.ch;
            cells[i].width = char(src.width == 0 ? 1 : src.width);
            vterm_color_rgb(&cells[i].fg, uint8_t(src.fg >> 16), uint8_t(src.fg >> 8),
                            uint8_t(src.fg));
            vterm_color_rgb(&cells[i].bg, uint8_t(src.bg >> 16), uint8_t(src.bg >> 8),
                            uint8_t(src.bg));
            cells[i].attrs.bold = (src.attrs & TerminalCell::Bold) != 0;
            cells[i].attrs.italic = (src.attrs & TerminalCell::Italic) != 0;
            cells[i].attrs.underline = (src.attrs & TerminalCell::Underline) != 0;
            cells[i].attrs.strike = (src.attrs & TerminalCell::Strike) != 0;
        }
        self.m_history.pop_back();
        return 1;
    }

    TerminalPalette m_palette;
    VTerm* m_vt;
    VTermScreen* m_screen;
    std::deque<std::vector<TerminalCell>> m_history;
};

std::string describe(const TerminalCell& c) {
    char text[96];
    std::snprintf(text, sizeof text, "U+%04X w%d fg %08X bg %08X attrs %d", unsigned(c.ch), c.width,
                  c.fg, c.bg, c.attrs & 15);
    return text;
}

void expectSameScreens(const TerminalModel& ours, const ReferenceScreen& reference,
                       const std::string& context) {
    ASSERT_EQ(ours.scrollbackSize(), reference.historySize()) << context;
    for (int row = -ours.scrollbackSize(); row < ours.rows(); ++row) {
        for (int col = 0; col < ours.cols(); ++col) {
            const TerminalCell mine = ours.cell(row, col);
            const TerminalCell theirs = reference.cell(row, col);
            const bool same = mine.ch == theirs.ch && mine.width == theirs.width &&
                              mine.fg == theirs.fg && mine.bg == theirs.bg &&
                              (mine.attrs & 15) == (theirs.attrs & 15);
            ASSERT_TRUE(same) << context << "\nat row " << row << " col " << col << ": ours "
                              << describe(mine) << ", libvterm " << describe(theirs);
        }
    }
    EXPECT_EQ(ours.cursor().row, reference.cursor().row) << context;
    EXPECT_EQ(ours.cursor().col, reference.cursor().col) << context;
}

void expectParity(const std::vector<std::string>& steps, int rows = 6, int cols = 12) {
    TerminalModel ours(rows, cols, 1000);
    ReferenceScreen reference(rows, cols);
    std::string context;
    for (const std::string& step : steps) {
        int newRows = 0;
        int newCols = 0;
        if (std::sscanf(step.c_str(), "resize %d %d", &newRows, &newCols) == 2) {
            ours.resize(newRows, newCols);
            reference.resize(newRows, newCols);
        } else {
            ours.write(step.data(), step.size());
            reference.write(step);
        }
        context += step + " | ";
        expectSameScreens(ours, reference, context);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(LibvtermScreenParity, EditingSequencesLeaveTheSameCells) {
    const std::vector<std::vector<std::string>> cases = {
        // Scroll regions: lines leave into the history only from the top.
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6", "\033[2;4r\033[4H\n\n\n", "\033[1;3r\033[3H\n\n",
         "\033[r\033[6H\n\n"},
        // Scrolling up and down with a coloured pen fills with its background.
        {"\033[44mab\r\ncd\033[6H\n\n\033[3S\033[2T\033[0m\033[1Lx\033[2M"},
        // Insert and delete characters, erase characters, erase in line/display.
        {"abcdefghijkl\r\nmnopqrstuvwx\033[1;3H\033[2@\033[2;2H\033[3P\033[1;8H\033[2X"
         "\033[2;5H\033[1K\033[3;1Hzz\033[1J\033[5;5H\033[42m\033[0J"},
        // Left/right margins move only part of each row.
        {"abcdefghijkl\r\nabcdefghijkl\r\nabcdefghijkl\033[?69h\033[3;8s\033[1;3H\033[2@"
         "\033[2;4H\033[P\033[1;3r\033[3H\n"},
        // Pen attributes, reverse video, 256 and true colours, reset.
        {"\033[1;3;4;9;7;38;5;196;48;5;21mA\033[22;23;24;29;27mB\033[38;2;9;8;7mC\033[0mD"
         "\033[7m\033[K"},
        // Screen-wide reverse video, also for lines leaving into the history.
        {"\033[?5hab\r\ncd\033[6H\n\nx", "\033[?5ly"},
        // Alternate screen: its own cells, nothing into the history, main screen restored.
        {"keep\r\n\033[?1049hfull\r\n\033[6H\n\n\nend", "\033[?1049lback"},
        // Wide characters, autowrap at the edge, combining marks.
        {"\xe6\xbc\xa2\xe5\xad\x97"
         "ab\xe2\x82\xac",
         "0123456789a\xe6\xbc\xa2", "e\xcc\x81x"},
        // Selective erase keeps protected characters.
        {"ab\033[1\"qcd\033[0\"qef\033[?1K\033[2;1Hgh\033[1\"qij\033[0\"q\033[?2J"},
        // Double-width lines clear their right half.
        {"abcdefghijkl\033#6"},
        // Shrinking pushes top lines out, blank rows below the cursor go first;
        // growing brings history back.
        {"1\r\n2\r\n3\033[44m\r\n4", "resize 3 12", "resize 8 12", "resize 8 5", "resize 8 20"},
        {"\033[?1049hA\r\nB", "resize 3 10", "\033[?1049l", "resize 10 10"},
    };
    for (const auto& steps : cases)
        expectParity(steps);
}

TEST(LibvtermScreenParity, RandomEditingStreamsLeaveTheSameCells) {
    // Narrow characters only: where a new character overwrites half of a wide
    // one we deliberately blank the other half, which libvterm's screen does not.
    static const char* const pieces[] = {
        "a",
        "bc",
        "xyz ",
        "\r\n",
        "\n",
        "\r",
        "\b",
        "\t",
        "\033[A",
        "\033[2B",
        "\033[C",
        "\033[3D",
        "\033[H",
        "\033[4;5H",
        "\033[K",
        "\033[1K",
        "\033[2K",
        "\033[J",
        "\033[1J",
        "\033[2J",
        "\033[L",
        "\033[2M",
        "\033[@",
        "\033[3P",
        "\033[2X",
        "\033[S",
        "\033[2T",
        "\033[2;5r",
        "\033[r",
        "\033[31m",
        "\033[44m",
        "\033[1m",
        "\033[7m",
        "\033[0m",
        "\033[38;5;99m",
        "\033M",
        "\033D",
        "\033E",
        "\0337",
        "\0338",
        "\033[?7l",
        "\033[?7h",
        "\033[4h",
        "\033[4l",
        "\033[?6h",
        "\033[?6l",
        "\033[3g",
        "\033H",
        "\033[I",
        "\033[Z",
        "\033[?1049h",
        "\033[?1049l",
        "\033[?69h\033[2;9s",
        "\033[?69l",
    };
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> steps;
        for (int step = 0; step < 30; ++step) {
            std::string chunk;
            for (int i = 0; i < 8; ++i)
                chunk += pieces[random() % std::size(pieces)];
            steps.push_back(chunk);
        }
        // The cursor goes to the bottom before a resize: with the cursor
        // above text that must go, libvterm moves it off the top of the
        // screen and its own screen writes through a null row (we keep the
        // cursor on the screen instead; TerminalModelTest has that case).
        if (round % 4 == 3)
            steps.insert(steps.begin() + 15, "\033[r\033[99H");
        if (round % 4 == 3)
            steps.insert(steps.begin() + 16, "resize " + std::to_string(3 + random() % 6) + " " +
                                                 std::to_string(5 + random() % 12));
        expectParity(steps, 6, 12);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace velnor
