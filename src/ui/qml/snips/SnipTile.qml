// One snip: its description and full command; a click copies the command, a long
// press asks to delete. Every tile whose command was just copied shows the mark.
import QtQuick
import Velnor.Widgets

Rectangle {
    id: tile
    property string description
    property string command
    property bool copied: false
    signal copyRequested()
    signal deleteRequested()

    implicitHeight: column.height + 32
    radius: Theme.radius
    color: copied ? Qt.lighter(Theme.surface, 1.3) : Theme.surface
    border.width: copied ? 2 : 1
    border.color: copied ? Theme.foreground : Theme.faint
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on border.width { NumberAnimation { duration: 200 } }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.copyRequested()
        onPressAndHold: tile.deleteRequested()
    }

    // Plain positioning rather than layouts: the command wraps, and its height has
    // to follow the width the tile ends up with, not the one it started at.
    Column {
        id: column
        x: 16
        y: 16
        width: tile.width - 32 - copyMarks.width - 12
        spacing: 8
        Text {
            width: parent.width
            text: tile.description
            elide: Text.ElideRight
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLarge
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: commandText.height + 16
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.05)
            Text {
                id: commandText
                x: 10
                y: 8
                width: parent.width - 20
                text: tile.command
                wrapMode: Text.WrapAnywhere
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }
    Item {
        id: copyMarks
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        Icon {
            anchors.centerIn: parent
            name: "content_copy"
            size: 20
            color: Theme.secondaryText
            opacity: tile.copied ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        Icon {
            objectName: "copiedMark"
            anchors.centerIn: parent
            name: "check"
            size: 20
            color: Theme.success
            opacity: tile.copied ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }
}
