// A small badge naming a key type; red for "Not Supported".
import QtQuick
import Velnor.Widgets

Rectangle {
    id: badge
    property string keyType
    readonly property bool unsupported: keyType === "Not Supported"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 22
    radius: 6
    color: unsupported ? Theme.errorTint : Theme.faint
    border.color: unsupported ? Theme.error : "transparent"

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.keyType
        color: badge.unsupported ? Theme.error : Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
    }
}
