// The view repaints only the rows that changed and moves the others on a
// scroll. Whatever it reuses must look exactly like a frame drawn from scratch.
#include "TerminalPageController.h"
#include "TerminalView.h"

#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace velnor {
namespace {

struct ShownView {
    TerminalPageController controller;
    QQuickView window;
    TerminalView* view = nullptr;

    ShownView() {
        window.resize(480, 320);
        view = new TerminalView(window.contentItem());
        view->setSize(QSizeF(480, 320));
        view->setController(&controller);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void write(const QByteArray& bytes) { controller.model().write(bytes); }
    // grabWindow() draws a frame first, taking the damage written so far.
    QImage frame() { return window.grabWindow(); }
};

QByteArray numberedLines(int from, int to) {
    QByteArray out;
    for (int i = from; i < to; ++i)
        out += "\033[3" + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) +
               "\033[0m \033[44m" + QByteArray(i % 13, '#') + "\033[0m\r\n";
    return out;
}

TEST(TerminalViewDrawing, FramesBuiltFromReusedRowsMatchAFreshDrawing) {
    // Each step is drawn on top of the previous frame: scrolls by fewer rows
    // than the screen (rows move), edits in place, a scroll with an edit
    // above it, and a flood that scrolls past the whole screen.
    const QList<QByteArray> steps = {
        numberedLines(0, 30),
        numberedLines(30, 33),
        "\033[5;3H\033[1;31mEDIT\033[0m\033[20;1H",
        "\033[2;1Habove\033[20;1H\r\n\r\nx",
        numberedLines(33, 90),
    };
    ShownView incremental;
    QByteArray everything;
    for (const QByteArray& step : steps) {
        incremental.write(step);
        everything += step;
        const QImage drawn = incremental.frame();

        ShownView fresh;
        fresh.write(everything);
        const QImage expected = fresh.frame();
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected) << "after " << step.left(40).toStdString();
    }
}

} // namespace
} // namespace velnor
