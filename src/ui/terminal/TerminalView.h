#pragma once

#include "terminal/TerminalModel.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRawFont>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <memory>
#include <vector>

namespace velnor {

class TerminalPageController;

// Which glyph of which font draws a character in a style, looked up once per
// character and style: Qt's fallback search and shaping then never run again
// for it, and its rasterised glyph stays in Qt's glyph cache.
class TerminalGlyphCache {
public:
    struct Glyph {
        int font = -1; // index into fonts; -1 when no font draws the character
        quint32 index = 0;
        bool looked = false;
    };

    explicit TerminalGlyphCache(const QFont& font);
    // Bold and italic in `attrs` choose the face; other attributes are ignored.
    Glyph glyph(char32_t ch, uint8_t attrs);
    const QRawFont& font(int index) const { return m_fonts[size_t(index)]; }

private:
    static constexpr char32_t kAsciiEnd = 128;
    Glyph lookUp(char32_t ch, size_t style);

    std::array<QFont, 4> m_styleFonts;
    std::array<std::array<Glyph, kAsciiEnd>, 4> m_ascii{};
    QHash<quint64, Glyph> m_others;
    std::vector<QRawFont> m_fonts;
};

// Draws a TerminalModel and turns keyboard, mouse and input-method events into
// what the model emits. Drawing is driven by damage: the model tells us once
// that something changed, we ask for one update, and at the next frame only the
// rows that changed are repainted. Each screen row is its own small texture in
// the scene graph, so a repainted row uploads one row, not the whole screen,
// and a whole-screen scroll just moves the row textures up (nothing is redrawn
// or uploaded for the rows that stay). A flood of output costs at most one
// repaint per frame, never one per chunk.
//
// QML: TerminalView { controller: pageController; anchors.fill: parent }
class TerminalView : public QQuickItem, private TerminalModelListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velnor::TerminalPageController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridChanged)
    Q_PROPERTY(int rows READ rows NOTIFY gridChanged)
    Q_PROPERTY(int scrollOffset READ scrollOffset NOTIFY scrollOffsetChanged)

public:
    explicit TerminalView(QQuickItem* parent = nullptr);
    ~TerminalView() override;

    TerminalPageController* controller() const { return m_controller; }
    void setController(TerminalPageController* controller);
    int columns() const;
    int rows() const;
    // Lines scrolled back into history (0 = showing the live screen).
    int scrollOffset() const { return m_scrollOffset; }

    // The font the terminal draws with: 13 px, monospace with its fallbacks.
    static QFont terminalFont();

    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void pasteClipboard();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE QString selectedText() const;

signals:
    void controllerChanged();
    void gridChanged();
    void scrollOffsetChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct CellPos {
        int line = 0; // history and screen as one list: 0 is the oldest history line
        int col = 0;
    };

    void terminalChanged() override;
    TerminalModel* model() const;
    void fitGrid();
    void setScrollOffset(int offset);
    // Rebuilds the row nodes and their images when the grid or the pixel
    // ratio changed; returns true when it did (everything must be painted).
    bool prepareRowNodes(QSGNode* root, qreal dpr);
    void paintRow(QImage& image, int screenRow);
    void fillColumns(QImage& image, int fromCol, int toCol, uint32_t colour) const;
    CellPos cellAt(QPointF point) const;
    bool isSelected(int line, int col) const;
    int lineOfScreenRow(int row) const;

    QPointer<TerminalPageController> m_controller;
    QFont m_font;
    std::unique_ptr<TerminalGlyphCache> m_glyphs;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
    qreal m_underlineOffset = 2;
    qreal m_strikeOffset = 4;
    qreal m_lineWidth = 1;
    // One image per row node; screen row r is drawn by node m_nodeOfRow[r],
    // so a scroll rotates this list instead of moving pixels.
    std::vector<QImage> m_rowImages;
    std::vector<int> m_nodeOfRow;
    QSize m_rowPixels;
    qreal m_dpr = 0;
    bool m_needsFullRepaint = true;
    bool m_focused = false;
    int m_scrollOffset = 0;
    bool m_selecting = false;
    bool m_hasSelection = false;
    CellPos m_selectionAnchor;
    CellPos m_selectionEnd;
    qreal m_wheelRemainder = 0;
};

} // namespace velnor
