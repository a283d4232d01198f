// The palette, fonts and sizes every screen paints with.
// Use: `import Velnor.Widgets` then `color: Theme.background`, `font.family: Theme.fontFamily`,
// `color: Theme.secondaryText` (70 %), `Theme.hintText` (50 %), `Theme.border` (30 %).
pragma Singleton
import QtQuick

QtObject {
    readonly property color background: "#1E1E1E"
    readonly property color surface: "#2D2D2D"
    readonly property color foreground: "#E0E0E0"
    readonly property color secondaryText: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.7)
    readonly property color hintText: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.5)
    readonly property color border: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.3)
    readonly property color faint: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.1)
    readonly property color selection: Qt.rgba(foreground.r, foreground.g, foreground.b, 0.3)
    readonly property color error: "#FF5252"
    readonly property color errorTint: Qt.rgba(error.r, error.g, error.b, 0.1)
    readonly property color warning: "#FFD740"
    readonly property color info: "#2196F3"
    readonly property color success: "#4CAF50"
    readonly property color onAccent: "#1E1E1E"

    readonly property string fontFamily: "JetBrains Mono"
    readonly property string iconFontFamily: "Material Icons"

    readonly property int fontSmall: 12
    readonly property int fontBody: 14
    readonly property int fontLarge: 16
    readonly property int fontTitle: 24

    readonly property int radius: 8
    readonly property int fieldHeight: 56
    readonly property int buttonHeight: 48
    readonly property int formMaxWidth: 400
    readonly property int pageTransitionMs: 300
}
