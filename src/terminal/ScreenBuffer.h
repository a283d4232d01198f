#pragma once

#include "TerminalCell.h"

#include <cstddef>
#include <vector>

namespace velnor {

class ScrollbackRing;

// A rectangle of cells, rows and columns half-open: [top, bottom) x [left, right).
struct CellRect {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

// The cells of one screen (the main or the alternate one), as a list of rows.
// A vertical scroll of full-width rows rotates the row list, so it costs a
// pointer swap per row instead of a move of every cell; rows that leave the
// top can be handed to the history as they are.
class ScreenBuffer {
public:
    ScreenBuffer(int rows, int cols, const TerminalCell& blank);

    int rows() const { return int(m_lines.size()); }
    int cols() const { return m_cols; }
    const TerminalLine& line(int row) const { return m_lines[size_t(row)]; }
    TerminalLine& line(int row) { return m_lines[size_t(row)]; }

    // Writes a character of `width` cells at (row, col) in the pen's colours.
    // Half of a wide character that the new one overwrites is blanked, so no
    // orphaned half is left behind to shift the rest of the row.
    void put(int row, int col, char32_t ch, int width, const TerminalCell& pen);
    // Fills the rectangle with `blank`; a selective erase keeps protected cells.
    void erase(CellRect rect, const TerminalCell& blank, bool selective = false);
    // Moves the content of `rect` up by `lines` (down when negative) and left by
    // `columns` (right when negative), blanking what is uncovered. When
    // `history` is given, rows leaving the top go into it.
    void scroll(CellRect rect, int lines, int columns, const TerminalCell& blank,
                ScrollbackRing* history);
    // Keeps the top-left part that still fits; new cells are `blank`.
    void resize(int rows, int cols, const TerminalCell& blank);
    // Scrolls the whole screen down by one row and puts `line` at the top (its
    // width adjusted with `blank` cells). Used to bring history back on growing.
    void insertTopLine(TerminalLine&& line, const TerminalCell& blank);

private:
    CellRect clamped(CellRect rect) const;
    void blankLine(TerminalLine& line, const TerminalCell& blank) const;

    int m_cols;
    std::vector<TerminalLine> m_lines;
};

} // namespace velnor
