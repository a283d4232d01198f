/*
 * Sets up the application before its first window: its names, the bundled fonts with a monospace
 * default, and the Basic Quick Controls style. It then loads the root QML file and reports whether
 * that worked.
 */
#include "AppWindow.h"

#include "Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

namespace velnor {

void prepareApplication(QGuiApplication& app) {
    QGuiApplication::setApplicationName(QStringLiteral("Velnor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velnor"));
    QGuiApplication::setOrganizationName(QStringLiteral("Velnor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velnor"));
    // Runs before the QFont below is built, so the bundled family can already be matched.
    loadApplicationFonts();
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setStyleHint(QFont::Monospace);
    app.setFont(font);
    // Qt applies a Quick Controls style only if it is set before the engine loads any controls.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

bool loadMainApp(QQmlApplicationEngine& engine) {
    // Qt 6.4 does not look in the resource tree for QML modules by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velnor/App/MainApp.qml")));
    // load() returns nothing, so an empty list of root objects is the only sign that the file
    // failed to load or to create.
    return !engine.rootObjects().isEmpty();
}

} // namespace velnor
