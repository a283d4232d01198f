// A Material Design icon drawn from the icon font by its ligature name.
// Use: `Icon { name: "visibility"; size: 20; color: Theme.secondaryText }`.
import QtQuick

Text {
    property string name
    property int size: 24

    text: name
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    color: Theme.foreground
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
