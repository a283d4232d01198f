// Renders the terminal screen, the key bar and the snips drawer offscreen and
// fails on any QML warning. With VELNOR_RENDER_DIR set, the frames are saved
// there as PNG for review (scripts/render-screens.sh does that).
#include "SnipsDrawerController.h"
#include "TerminalPageController.h"
#include "TerminalView.h"
#include "vault/VaultService.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Links in the statically built QML modules, so the qrc:/qt/qml URLs below resolve.
Q_IMPORT_QML_PLUGIN(Velnor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Velnor_TerminalPlugin)

namespace velnor {
namespace {

// Shared between the message handler installed in main() and the fixture, which clears it in SetUp
// and checks it in TearDown.
QStringList g_warnings;

// Every message above info level is kept, so any QML warning fails the test that caused it.
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// The view owns the QML tree; root stays valid only while view lives.
struct Rendered {
    std::unique_ptr<QQuickView> view;
    QQuickItem* root = nullptr;
};

// The import path and the initial properties are set before setSource, so the root object is
// created with them. The background colour is the one inkIn treats as empty.
Rendered show(const QString& url, const QVariantMap& properties, QSize size) {
    Rendered r;
    r.view = std::make_unique<QQuickView>();
    r.view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    r.view->setColor(QColor(0x1E, 0x1E, 0x1E));
    r.view->setInitialProperties(properties);
    r.view->setResizeMode(QQuickView::SizeRootObjectToView);
    r.view->resize(size);
    r.view->setSource(QUrl(url));
    r.view->show();
    // EXPECT rather than ASSERT because the function returns a value; callers check r.root
    // themselves.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(r.view.get()));
    r.root = r.view->rootObject();
    return r;
}

// Saving only happens when VELNOR_RENDER_DIR is set; mkpath creates any missing parent folders.
void save(QQuickView& view, const QString& name) {
    const QString dir = qEnvironmentVariable("VELNOR_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        view.grabWindow().save(dir + '/' + name + ".png");
    }
}

// Share of pixels in the rectangle that differ from the background.
double inkIn(const QImage& image, QRect rect) {
    // The alpha byte is masked off before comparing. Pixels past the image's right and bottom
    // edges are not counted in total. An empty area gives 0 instead of dividing by zero. For
    // example, 300x150 is 45000 pixels, so a result over 0.01 needs more than 450 ink pixels.
    int ink = 0;
    int total = 0;
    for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y)
        for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x, ++total)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0x1E1E1E)
                ++ink;
    return total ? double(ink) / total : 0;
}

class TerminalViewsTest : public ::testing::Test {
protected:
    void SetUp() override { g_warnings.clear(); }
    // A test fails here if it logged any warning, even when all its own checks passed.
    void TearDown() override {
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }
};

TEST_F(TerminalViewsTest, TerminalPageShowsTheAnimationThenTheFailureInTheView) {
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        // An unknown auth method makes the attempt fail quickly, so the failure text appears
        // without a real server.
        const QVariantMap host = {{"name", "Demo"},
                                  {"hostname", "demo.invalid"},
                                  {"username", "me"},
                                  {"authMethod", "not-a-method"}};
        Rendered r = show("qrc:/qt/qml/Velnor/Terminal/TerminalPage.qml", {{"host", host}}, size);
        ASSERT_NE(r.root, nullptr);
        // The page exposes its controller as a root property, which is how the test reaches it.
        auto* controller = r.root->property("controller").value<TerminalPageController*>();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->statusText(), "Connecting...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isConnecting(); }, 6000));
        // Gives the view time to draw the failure text before the frame is grabbed.
        QTest::qWait(100);

        auto* view = r.root->findChild<TerminalView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->hasActiveFocus());
        // The model follows the view's size; the failure text is drawn.
        EXPECT_GT(view->columns(), 80);
        const QImage frame = r.view->grabWindow();
        const QPointF origin = view->mapToScene(QPointF(0, 0));
        // A 300x150 area at the view's top-left corner, mapped to window coordinates, must have
        // more than 1% non-background pixels.
        EXPECT_GT(inkIn(frame, QRect(origin.toPoint(), QSize(300, 150))), 0.01);
        save(*r.view, QStringLiteral("terminal-page-%1x%2").arg(size.width()).arg(size.height()));
    }
}

// The delegate in the visual tree whose modelData has `key` equal to `value`.
QQuickItem* delegateWith(QQuickItem* root, const char* key, const QString& value) {
    // Depth-first search: each item is checked before its children, and the first match wins.
    for (QQuickItem* item : root->childItems()) {
        const QVariant data = item->property("modelData");
        if (data.isValid() && data.toMap().value(key).toString() == value)
            return item;
        if (QQuickItem* found = delegateWith(item, key, value))
            return found;
    }
    return nullptr;
}

QQuickItem* chip(QQuickItem* root, const QString& label) {
    return delegateWith(root, "label", label);
}

// Clicks the chip's centre, mapped to window coordinates, through the real view.
void tapChip(QQuickView& view, QQuickItem* root, const QString& label) {
    QQuickItem* item = chip(root, label);
    ASSERT_NE(item, nullptr) << label.toStdString();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

TEST_F(TerminalViewsTest, KeyBarReportsSequencesAndLatchTogglesButSendsNothingForHide) {
    // Ctrl starts latched and Alt released. Of the five taps, only Esc and Up should emit
    // keyPressed.
    Rendered r = show("qrc:/qt/qml/Velnor/Terminal/VirtualKeyboard.qml",
                      {{"isCtrlActive", true}, {"isAltActive", false}}, QSize(1280, 48));
    ASSERT_NE(r.root, nullptr);
    // String-based SIGNAL() is used because these signals are declared in QML, not in a C++ class.
    QSignalSpy keys(r.root, SIGNAL(keyPressed(QString)));
    QSignalSpy ctrl(r.root, SIGNAL(ctrlChanged(bool)));
    QSignalSpy alt(r.root, SIGNAL(altChanged(bool)));

    tapChip(*r.view, r.root, "Esc");
    tapChip(*r.view, r.root, "Up");
    tapChip(*r.view, r.root, "Hide");
    tapChip(*r.view, r.root, "Ctrl");
    tapChip(*r.view, r.root, "Alt");

    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].at(0).toString(), "\033");
    EXPECT_EQ(keys[1].at(0).toString(), "\033[A"); // the bar sends plain; the page adds Ctrl
    ASSERT_EQ(ctrl.size(), 1);
    EXPECT_FALSE(ctrl[0].at(0).toBool()); // latched Ctrl asks to be released
    ASSERT_EQ(alt.size(), 1);
    EXPECT_TRUE(alt[0].at(0).toBool());
    save(*r.view, QStringLiteral("virtual-keyboard"));
}

TEST_F(TerminalViewsTest, SnipsDrawerListsSnipsAndShowsTheForm) {
    QTemporaryDir folder;
    VaultService vault(folder.path());
    vault.createVault("master");
    // The drawer is loaded with no vault; the vault is attached to its controller afterwards.
    Rendered r = show("qrc:/qt/qml/Velnor/Terminal/SnipsDrawer.qml", {}, QSize(360, 700));
    ASSERT_NE(r.root, nullptr);
    auto* controller = r.root->property("controller").value<SnipsDrawerController*>();
    ASSERT_NE(controller, nullptr);
    controller->setVaultService(&vault);
    controller->loadSnips();
    controller->setShowAddForm(true);
    // Copying before the frame is saved makes the copied mark appear in the saved image.
    controller->copyToClipboard("free -h");
    QTest::qWait(100);
    // The empty vault was seeded with the three defaults.
    EXPECT_EQ(controller->snips().size(), 3);
    QSignalSpy selected(r.root, SIGNAL(snipSelected(QString)));
    QQuickItem* first = delegateWith(r.root, "description", "Find Node Process");
    ASSERT_NE(first, nullptr);
    // A point 20 px in from the left and 8 px above the bottom of the delegate; the click must
    // select that snip's command.
    const QPointF at = first->mapToScene(QPointF(20, first->height() - 8));
    save(*r.view, QStringLiteral("snips-drawer"));
    QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, at.toPoint());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].at(0).toString(), "ps aux | grep node");
}

} // namespace
} // namespace velnor

int main(int argc, char** argv) {
    // The platform must be set before QGuiApplication is constructed, which is when Qt reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Installed before any test runs, so warnings from every view are caught.
    qInstallMessageHandler(velnor::recordWarnings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
