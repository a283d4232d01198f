/*
 * Qt Quick item that draws a TerminalPageController's model and turns keys, input-method text,
 * mouse drags and wheel turns into model calls. It registers as the model's listener:
 * terminalChanged() schedules a frame, and updatePaintNode uses the model's damage to repaint only
 * dirty rows, each row being one texture node. TerminalGlyphCache resolves each character and
 * bold/italic style to a font and glyph index once, so paintRow places glyphs per cell without
 * shaping text. Selection, scroll offset and focus are view state; changing any of them sets
 * m_needsFullRepaint so the next frame redraws every row.
 */
#include "TerminalView.h"

#include "TerminalPageController.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vterm_keycodes.h>

namespace velnor {

namespace {

// 13 px at a line height of 1.2 gives 15.6, which rounds to a 16 px cell height.
constexpr int kFontPixelSize = 13;
constexpr qreal kLineHeight = 1.2;
// Lines of history scrolled per whole wheel step.
constexpr int kWheelLines = 3;

// Meta and the other Qt modifiers have no mapping and are dropped.
int vtermModifiers(Qt::KeyboardModifiers mods) {
    int out = VTERM_MOD_NONE;
    if (mods & Qt::ShiftModifier)
        out |= VTERM_MOD_SHIFT;
    if (mods & Qt::AltModifier)
        out |= VTERM_MOD_ALT;
    if (mods & Qt::ControlModifier)
        out |= VTERM_MOD_CTRL;
    return out;
}

// Keys not listed here return VTERM_KEY_NONE, and keyPressEvent then falls back to the event's
// text. Backtab maps to Tab; keyPressEvent adds the Shift.
int vtermKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VTERM_KEY_ENTER;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VTERM_KEY_TAB;
    case Qt::Key_Backspace:
        return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape:
        return VTERM_KEY_ESCAPE;
    case Qt::Key_Up:
        return VTERM_KEY_UP;
    case Qt::Key_Down:
        return VTERM_KEY_DOWN;
    case Qt::Key_Left:
        return VTERM_KEY_LEFT;
    case Qt::Key_Right:
        return VTERM_KEY_RIGHT;
    case Qt::Key_Insert:
        return VTERM_KEY_INS;
    case Qt::Key_Delete:
        return VTERM_KEY_DEL;
    case Qt::Key_Home:
        return VTERM_KEY_HOME;
    case Qt::Key_End:
        return VTERM_KEY_END;
    case Qt::Key_PageUp:
        return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown:
        return VTERM_KEY_PAGEDOWN;
    default:
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return VTERM_KEY_FUNCTION_0 + 1 + (qtKey - Qt::Key_F1);
        return VTERM_KEY_NONE;
    }
}

// Palette colours are 32-bit values with the alpha in the top byte, which fromRgba reads.
QColor argb(uint32_t value) {
    return QColor::fromRgba(value);
}

} // namespace

QFont TerminalView::terminalFont() {
    QFont font;
    // Qt tries these families in order when a character is missing, so CJK, emoji and symbols
    // still find a glyph.
    font.setFamilies({"monospace", "Menlo", "Monaco", "Consolas", "Liberation Mono", "Courier New",
                      "Noto Sans Mono CJK SC", "Noto Sans Mono CJK TC", "Noto Sans Mono CJK KR",
                      "Noto Sans Mono CJK JP", "Noto Sans Mono CJK HK", "Noto Color Emoji",
                      "Noto Sans Symbols", "monospace", "sans-serif"});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kFontPixelSize);
    // Kerning off keeps every advance independent of its neighbours, matching the fixed cell grid.
    font.setKerning(false);
    return font;
}

TerminalGlyphCache::TerminalGlyphCache(const QFont& font) {
    // The style index is the Bold and Italic bits of a cell's attrs, so each index gets the
    // matching bold and italic setting.
    for (size_t style = 0; style < m_styleFonts.size(); ++style) {
        m_styleFonts[style] = font;
        m_styleFonts[style].setBold(style & TerminalCell::Bold);
        m_styleFonts[style].setItalic(style & TerminalCell::Italic);
    }
}

// ASCII goes through a flat table indexed by style and character, where looked marks filled
// entries. Other characters use a hash keyed by style shifted up 32 bits OR'd with the code point;
// italic U+4E2D, for example, is (Italic << 32) | 0x4E2D. Lookups that found nothing are stored
// too, so they are never retried.
TerminalGlyphCache::Glyph TerminalGlyphCache::glyph(char32_t ch, uint8_t attrs) {
    const size_t style = attrs & (TerminalCell::Bold | TerminalCell::Italic);
    if (ch < kAsciiEnd) {
        Glyph& cached = m_ascii[style][ch];
        if (!cached.looked)
            cached = lookUp(ch, style);
        return cached;
    }
    const quint64 key = (quint64(style) << 32) | ch;
    const auto it = m_others.constFind(key);
    if (it != m_others.constEnd())
        return *it;
    return *m_others.insert(key, lookUp(ch, style));
}

TerminalGlyphCache::Glyph TerminalGlyphCache::lookUp(char32_t ch, size_t style) {
    // Laying the character out once lets Qt pick the fallback font that has it.
    QTextLayout layout(QString::fromUcs4(&ch, 1), m_styleFonts[style]);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    Glyph out;
    out.looked = true;
    // No glyph run or no glyph: the result is kept with looked set and nothing else filled in.
    if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
        return out;
    const QRawFont raw = runs.first().rawFont();
    // Raw fonts are kept once each, and the glyph stores its position. When the font is new, the
    // index taken before push_back equals the slot it lands in.
    const auto known = std::find(m_fonts.begin(), m_fonts.end(), raw);
    out.font = int(known - m_fonts.begin());
    if (known == m_fonts.end())
        m_fonts.push_back(raw);
    // Only the first glyph of the first run is kept, one glyph per cell.
    out.index = runs.first().glyphIndexes().first();
    return out;
}

TerminalView::TerminalView(QQuickItem* parent)
    : QQuickItem(parent), m_font(terminalFont()),
      m_glyphs(std::make_unique<TerminalGlyphCache>(m_font)) {
    // ItemHasContents enables updatePaintNode; ItemAcceptsInputMethod lets on-screen keyboards
    // send text through inputMethodEvent.
    setFlag(ItemHasContents);
    setFlag(ItemAcceptsInputMethod);
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);

    const QFontMetricsF metrics(m_font);
    // The width of 'M' is taken as every cell's width.
    m_cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    m_cellHeight = std::round(kFontPixelSize * kLineHeight);
    // Centres the font's height inside the taller cell, then moves down to the baseline.
    m_ascent = (m_cellHeight - metrics.height()) / 2 + metrics.ascent();
    m_underlineOffset = metrics.underlinePos();
    m_strikeOffset = metrics.strikeOutPos();
    m_lineWidth = std::max<qreal>(1, metrics.lineWidth());
}

TerminalView::~TerminalView() {
    // Unregisters so the model never calls back into a destroyed view.
    if (m_controller)
        m_controller->model().setListener(nullptr);
}

void TerminalView::setController(TerminalPageController* controller) {
    if (controller == m_controller)
        return;
    if (m_controller)
        m_controller->model().setListener(nullptr);
    m_controller = controller;
    if (m_controller)
        m_controller->model().setListener(this);
    // A new model gets a full redraw, the live screen and no selection. fitGrid then resizes it to
    // this item's size.
    m_needsFullRepaint = true;
    m_scrollOffset = 0;
    m_hasSelection = false;
    fitGrid();
    emit controllerChanged();
    update();
}

TerminalModel* TerminalView::model() const {
    return m_controller ? &m_controller->model() : nullptr;
}

int TerminalView::columns() const {
    return model() ? model()->cols() : 0;
}
int TerminalView::rows() const {
    return model() ? model()->rows() : 0;
}

void TerminalView::terminalChanged() {
    update();
}

void TerminalView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only size changes refit the grid; moves alone do not.
    if (newGeometry.size() != oldGeometry.size())
        fitGrid();
}

void TerminalView::fitGrid() {
    TerminalModel* m = model();
    if (!m || width() <= 0 || height() <= 0)
        return;
    // Floor division with a minimum of 1: 800 px at 7.8 px per cell gives 102 columns, and 400 px
    // at 16 px gives 25 rows.
    const int cols = std::max(1, int(width() / m_cellWidth));
    const int rows = std::max(1, int(height() / m_cellHeight));
    if (cols == m->cols() && rows == m->rows())
        return;
    m->resize(rows, cols);
    m_needsFullRepaint = true;
    // Resizing can change the scrollback size, so the offset is clamped to it again.
    setScrollOffset(std::min(m_scrollOffset, m->scrollbackSize()));
    emit gridChanged();
    update();
}

void TerminalView::setScrollOffset(int offset) {
    TerminalModel* m = model();
    // The offset counts lines back into history: 0 is the live screen, and the scrollback size is
    // the oldest line.
    offset = std::clamp(offset, 0, m ? m->scrollbackSize() : 0);
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    m_needsFullRepaint = true;
    emit scrollOffsetChanged();
    update();
}

int TerminalView::lineOfScreenRow(int row) const {
    return model()->scrollbackSize() - m_scrollOffset + row;
}

QSGNode* TerminalView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    TerminalModel* m = model();
    if (!m || width() <= 0 || height() <= 0 || !window()) {
        // With nothing to draw the old node tree is deleted and no node is returned.
        delete oldNode;
        return nullptr;
    }

    TerminalDamage damage = m->takeDamage();
    if (m_scrollOffset > 0 && damage.linesPushedToScrollback > 0) {
        // Keep showing the same history lines while new output arrives.
        m_scrollOffset =
            std::min(m_scrollOffset + damage.linesPushedToScrollback, m->scrollbackSize());
        emit scrollOffsetChanged();
    }

    QSGNode* root = oldNode ? oldNode : new QSGNode;
    // Every row is repainted when the nodes were rebuilt, a full repaint is pending, the view is
    // scrolled back, a selection exists, the scroll covers the whole screen or the dirty-row list
    // does not match the row count. In all other cases only the model's dirty rows are repainted.
    bool all = prepareRowNodes(root, window()->effectiveDevicePixelRatio()) || m_needsFullRepaint ||
               damage.everything || m_scrollOffset != 0 || m_hasSelection ||
               damage.scrolledLines >= m->rows() || int(damage.dirtyRows.size()) != m->rows();
    if (!all && damage.scrolledLines > 0) {
        // The rows that stay keep their textures and only move up; the rows
        // that came in at the bottom reuse the nodes that left at the top and
        // are marked dirty by the model.
        std::rotate(m_nodeOfRow.begin(), m_nodeOfRow.begin() + damage.scrolledLines,
                    m_nodeOfRow.end());
    }

    std::vector<QSGSimpleTextureNode*> nodes;
    nodes.reserve(m_rowImages.size());
    // Children are gathered in append order, so a value in m_nodeOfRow indexes both this list and
    // m_rowImages.
    for (QSGNode* child = root->firstChild(); child; child = child->nextSibling())
        nodes.push_back(static_cast<QSGSimpleTextureNode*>(child));

    const qreal rowWidth = m->cols() * m_cellWidth;
    for (int row = 0; row < m->rows(); ++row) {
        const int index = m_nodeOfRow[size_t(row)];
        QSGSimpleTextureNode* node = nodes[size_t(index)];
        if (all || damage.dirtyRows[size_t(row)]) {
            paintRow(m_rowImages[size_t(index)], row);
            node->setTexture(window()->createTextureFromImage(m_rowImages[size_t(index)]));
        }
        // Positions are set every frame because rotation moves nodes between rows.
        node->setRect(0, row * m_cellHeight, rowWidth, m_cellHeight);
    }
    m_needsFullRepaint = false;
    return root;
}

bool TerminalView::prepareRowNodes(QSGNode* root, qreal dpr) {
    TerminalModel* m = model();
    const QSize rowPixels(int(std::ceil(m->cols() * m_cellWidth * dpr)),
                          int(std::ceil(m_cellHeight * dpr)));
    // Nodes and images are rebuilt only when the row count, the row size in device pixels or the
    // device pixel ratio changes. At 80 columns of 7.8 px and ratio 2, a row is 1248 by 32 pixels.
    if (root->childCount() == m->rows() && rowPixels == m_rowPixels && dpr == m_dpr)
        return false;

    root->removeAllChildNodes();
    m_rowImages.clear();
    m_nodeOfRow.clear();
    for (int row = 0; row < m->rows(); ++row) {
        QImage image(rowPixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        m_rowImages.push_back(std::move(image));
        m_nodeOfRow.push_back(row);
        auto* node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        node->setFlag(QSGNode::OwnedByParent);
        root->appendChildNode(node);
    }
    m_rowPixels = rowPixels;
    m_dpr = dpr;
    return true;
}

// Column edges are rounded to device pixels: at 7.8 px and ratio 2, columns 3 to 5 cover pixels 47
// up to 78.
void TerminalView::fillColumns(QImage& image, int fromCol, int toCol, uint32_t colour) const {
    const qreal scale = m_cellWidth * image.devicePixelRatio();
    const int from = std::clamp(int(std::lround(fromCol * scale)), 0, image.width());
    const int to = std::clamp(int(std::lround(toCol * scale)), from, image.width());
    for (int y = 0; y < image.height(); ++y) {
        auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::fill(pixels + from, pixels + to, colour);
    }
}

void TerminalView::paintRow(QImage& image, int row) {
    TerminalModel* m = model();
    const TerminalPalette& palette = m->palette();
    // Negative while scrolled back: at offset 5, screen row 0 reads model row -5, a scrollback
    // line.
    const int modelRow = row - m_scrollOffset;
    const int line = lineOfScreenRow(row);
    const int cols = m->cols();
    const TerminalModel::Cursor cursor = m->cursor();
    // The cursor is drawn only on the live screen, never while scrolled back.
    const bool cursorHere = m_scrollOffset == 0 && cursor.visible && cursor.row == modelRow;

    std::vector<TerminalCell> cells(static_cast<size_t>(cols));
    for (int col = 0; col < cols; ++col)
        cells[size_t(col)] = m->cell(modelRow, col);

    // Backgrounds first, merged into runs of one colour and written straight
    // into the pixels: a row of 256-colour cells is a hundred runs.
    image.fill(argb(palette.background));
    // Cells with backgrounds A A B give the runs 0 to 2 in A and 2 to 3 in B. Runs in the default
    // background are skipped because the fill already painted them.
    for (int col = 0; col < cols;) {
        int end = col + 1;
        while (end < cols && cells[size_t(end)].bg == cells[size_t(col)].bg)
            ++end;
        if (cells[size_t(col)].bg != palette.background)
            fillColumns(image, col, end, cells[size_t(col)].bg);
        col = end;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_hasSelection) {
        for (int col = 0; col < cols; ++col)
            if (isSelected(line, col))
                painter.fillRect(QRectF(col * m_cellWidth, 0, m_cellWidth, m_cellHeight),
                                 argb(palette.selection));
    }
    if (cursorHere && cursor.col < cols && m_focused) {
        painter.fillRect(QRectF(cursor.col * m_cellWidth, 0, m_cellWidth, m_cellHeight),
                         argb(palette.cursor));
        // The glyph under the block cursor is drawn in the background colour. Only this row's copy
        // of the cells changes.
        cells[size_t(cursor.col)].fg = palette.background;
    }

    // Text: every character is placed at its own cell from glyphs looked up
    // once, so fallback fonts with other advances cannot shift the grid and no
    // text is shaped again. Neighbours in one font and colour go out together.
    QList<quint32> indexes;
    QList<QPointF> positions;
    int runFont = -1;
    uint32_t runColour = 0;
    const auto flush = [&] {
        if (indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_glyphs->font(runFont));
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.setPen(argb(runColour));
        painter.drawGlyphRun(QPointF(0, m_ascent), run);
        indexes.clear();
        positions.clear();
    };
    for (int col = 0; col < cols; ++col) {
        const TerminalCell& c = cells[size_t(col)];
        // Skips the second half of a wide character (width 0), empty cells and spaces, since they
        // draw no glyph.
        if (c.width == 0 || c.ch == 0 || c.ch == U' ')
            continue;
        const TerminalGlyphCache::Glyph glyph = m_glyphs->glyph(c.ch, c.attrs);
        // Characters no font could render are left blank.
        if (glyph.font < 0)
            continue;
        // A new run starts whenever the font or the colour changes, so "ab" in red then "c" in
        // blue is two draws.
        if (glyph.font != runFont || c.fg != runColour) {
            flush();
            runFont = glyph.font;
            runColour = c.fg;
        }
        indexes.append(glyph.index);
        positions.append(QPointF(col * m_cellWidth, 0));
    }
    flush();

    // Underline and strike-out span whole cells, spaces included.
    for (int col = 0; col < cols; ++col) {
        const TerminalCell& c = cells[size_t(col)];
        // A wide character's line covers both of its cells.
        const int span = c.width == 2 ? 2 : 1;
        if (c.width != 0 && (c.attrs & TerminalCell::Underline))
            painter.fillRect(QRectF(col * m_cellWidth, m_ascent + m_underlineOffset,
                                    span * m_cellWidth, m_lineWidth),
                             argb(c.fg));
        if (c.width != 0 && (c.attrs & TerminalCell::Strike))
            painter.fillRect(QRectF(col * m_cellWidth, m_ascent - m_strikeOffset,
                                    span * m_cellWidth, m_lineWidth),
                             argb(c.fg));
    }

    // Without focus the cursor is an outline, inset by half a pixel so the 1 px pen falls on whole
    // pixels.
    if (cursorHere && cursor.col < cols && !m_focused) {
        painter.setPen(argb(palette.cursor));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRectF(cursor.col * m_cellWidth + 0.5, 0.5, m_cellWidth - 1, m_cellHeight - 1));
    }
}

TerminalView::CellPos TerminalView::cellAt(QPointF point) const {
    TerminalModel* m = model();
    // Clamped to the grid, so a drag past an edge still selects the edge cells.
    const int row = std::clamp(int(point.y() / m_cellHeight), 0, m->rows() - 1);
    const int col = std::clamp(int(point.x() / m_cellWidth), 0, m->cols() - 1);
    return {lineOfScreenRow(row), col};
}

bool TerminalView::isSelected(int line, int col) const {
    CellPos a = m_selectionAnchor;
    CellPos b = m_selectionEnd;
    // Puts the earlier position first, so dragging backwards works: anchor (10,5) and end (8,2)
    // become the range (8,2) to (10,5), inclusive at both ends.
    if (b.line < a.line || (b.line == a.line && b.col < a.col))
        std::swap(a, b);
    if (line < a.line || line > b.line)
        return false;
    if (line == a.line && col < a.col)
        return false;
    if (line == b.line && col > b.col)
        return false;
    return true;
}

QString TerminalView::selectedText() const {
    TerminalModel* m = model();
    if (!m || !m_hasSelection)
        return {};
    CellPos a = m_selectionAnchor;
    CellPos b = m_selectionEnd;
    if (b.line < a.line || (b.line == a.line && b.col < a.col))
        std::swap(a, b);
    QStringList lines;
    for (int line = a.line; line <= b.line; ++line) {
        // Converts the line number back to a model row, negative for scrollback lines.
        const int modelRow = line - m->scrollbackSize();
        const int first = line == a.line ? a.col : 0;
        const int last = line == b.line ? b.col : m->cols() - 1;
        QString text;
        for (int col = first; col <= last; ++col) {
            const TerminalCell c = m->cell(modelRow, col);
            if (c.width == 0)
                continue;
            // Empty cells copy as spaces; trailing spaces are then cut from each line.
            text += c.ch ? QString::fromUcs4(&c.ch, 1) : QStringLiteral(" ");
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

void TerminalView::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalView::pasteClipboard() {
    if (TerminalModel* m = model()) {
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.isEmpty())
            m->paste(text);
    }
}

void TerminalView::selectAll() {
    TerminalModel* m = model();
    if (!m)
        return;
    m_selectionAnchor = {0, 0};
    // From the first scrollback line to the last cell of the screen.
    m_selectionEnd = {m->scrollbackSize() + m->rows() - 1, m->cols() - 1};
    m_hasSelection = true;
    m_needsFullRepaint = true;
    update();
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    TerminalModel* m = model();
    if (!m) {
        event->ignore();
        return;
    }
    // The keypad flag is removed so keypad keys match the shortcuts and mappings below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Ctrl+Shift+C, Ctrl+V and Ctrl+A are taken here and never reach the remote.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_C) {
        copySelection();
        return;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_V) {
        pasteClipboard();
        return;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_A) {
        selectAll();
        return;
    }

    const int vmods = vtermModifiers(mods);
    if (const int vkey = vtermKey(key); vkey != VTERM_KEY_NONE) {
        m->sendKey(vkey, key == Qt::Key_Backtab ? vmods | VTERM_MOD_SHIFT : vmods);
    } else if ((mods & (Qt::ControlModifier | Qt::AltModifier)) && key >= Qt::Key_A &&
               key <= Qt::Key_Z) {
        m->sendChar(char32_t(U'a' + (key - Qt::Key_A)), vmods & ~VTERM_MOD_SHIFT);
    } else if (!event->text().isEmpty()) {
        for (char32_t c : event->text().toUcs4())
            m->sendChar(c, (c < 0x20 || c == 0x7F) ? VTERM_MOD_NONE : (vmods & VTERM_MOD_ALT));
    } else {
        event->ignore();
        return;
    }
    // Any key that was sent returns the view to the live screen.
    setScrollOffset(0);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is sent; preedit text is ignored, and the event is accepted either way.
    if (TerminalModel* m = model(); m && !event->commitString().isEmpty()) {
        m->sendText(event->commitString());
        setScrollOffset(0);
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        // Like an e-mail field: no capitalisation, no word prediction.
        return int(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                   Qt::ImhPreferLatin);
    case Qt::ImCursorRectangle:
        if (TerminalModel* m = model()) {
            const auto c = m->cursor();
            // The rectangle uses the model's cursor row, whatever the scroll offset.
            return QRectF(c.col * m_cellWidth, c.row * m_cellHeight, m_cellWidth, m_cellHeight);
        }
        return QRectF();
    default:
        return QQuickItem::inputMethodQuery(query);
    }
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    forceActiveFocus(Qt::MouseFocusReason);
    if (!model())
        return;
    m_selecting = true;
    // A press only sets the anchor; a selection exists once a move reaches another cell, so a
    // plain click selects nothing.
    m_selectionAnchor = m_selectionEnd = cellAt(event->position());
    // Clicking drops any previous selection, and a full redraw removes its highlight.
    if (m_hasSelection) {
        m_hasSelection = false;
        m_needsFullRepaint = true;
        update();
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting || !model())
        return;
    m_selectionEnd = cellAt(event->position());
    m_hasSelection = m_selectionEnd.line != m_selectionAnchor.line ||
                     m_selectionEnd.col != m_selectionAnchor.col;
    m_needsFullRepaint = true;
    update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent*) {
    m_selecting = false;
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    TerminalModel* m = model();
    if (!m)
        return;
    // 120 units is one notch. Smaller deltas build up, so three deltas of 40 make one step. The
    // int cast truncates toward zero, so the remainder keeps its sign in both directions.
    m_wheelRemainder += event->angleDelta().y() / 120.0;
    const int steps = int(m_wheelRemainder);
    m_wheelRemainder -= steps;
    if (steps == 0)
        return;
    if (m->altScreen()) {
        // Full-screen programs scroll themselves: wheel reports when they asked
        // for mouse events, arrow keys otherwise.
        const CellPos at = cellAt(event->position());
        const int row = at.line - m->scrollbackSize();
        for (int i = 0; i < std::abs(steps); ++i) {
            if (m->mouseMode() != TerminalModel::MouseMode::None)
                m->sendWheel(row, at.col, steps > 0);
            else
                m->sendKey(steps > 0 ? VTERM_KEY_UP : VTERM_KEY_DOWN, VTERM_MOD_NONE);
        }
        return;
    }
    // A positive step moves back into history by kWheelLines lines per step; setScrollOffset
    // clamps the result.
    setScrollOffset(m_scrollOffset + steps * kWheelLines);
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    m_focused = true;
    // Focus decides whether the cursor is a filled block or an outline, so the rows are redrawn.
    m_needsFullRepaint = true;
    update();
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    m_focused = false;
    m_needsFullRepaint = true;
    update();
}

} // namespace velnor
