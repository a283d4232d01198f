// One paragraph of a dialog's body.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

Text {
    Layout.fillWidth: true
    color: Theme.secondaryText
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    lineHeight: 1.25
    wrapMode: Text.Wrap
}
