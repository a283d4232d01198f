// One of the host editor's authentication choices: icon, text, and a check mark
// while it is the chosen one.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

Rectangle {
    id: tile
    property string icon
    property string text
    property bool selected: false
    signal clicked()

    implicitHeight: 52
    radius: Theme.radius
    color: selected ? Theme.faint : "transparent"
    border.width: selected ? 2 : 1
    border.color: selected ? Theme.foreground : Theme.border

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        Icon {
            name: tile.icon
            size: 20
            color: tile.selected ? Theme.foreground : Theme.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: tile.text
            elide: Text.ElideRight
            color: tile.selected ? Theme.foreground : Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
        }
        Icon {
            visible: tile.selected
            name: "check_circle"
            size: 20
            color: Theme.foreground
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
