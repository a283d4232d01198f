// One host in the hosts list: name, user@hostname and the Edit/Delete menu.
// Expects the roles of HostListModel (hostId, name, subtitle, vaultIndex).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets

Rectangle {
    id: tile
    required property string hostId
    required property string name
    required property string subtitle
    required property int vaultIndex

    component TileMenuItem: MenuItem {
        id: item
        property color textColor: Theme.foreground
        contentItem: Text {
            text: item.text
            color: item.textColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        background: Rectangle {
            color: item.highlighted ? Theme.faint : "transparent"
        }
    }

    signal opened()
    signal editRequested()
    signal deleteRequested()

    height: 72
    radius: Theme.radius
    color: hover.hovered ? Qt.lighter(Theme.surface, 1.15) : Theme.surface

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.opened()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        spacing: 16

        Icon {
            name: "dns"
            size: 28
            color: Theme.secondaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: tile.name
                elide: Text.ElideRight
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
            }
            Text {
                Layout.fillWidth: true
                text: tile.subtitle
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
        }
        IconButton {
            objectName: "hostMenuButton"
            iconName: "more_vert"
            onClicked: menu.popup()
        }
    }

    Menu {
        id: menu
        background: Rectangle {
            implicitWidth: 160
            color: Theme.surface
            border.color: Theme.border
            radius: Theme.radius
        }
        TileMenuItem {
            objectName: "editHostMenuItem"
            text: "Edit"
            onTriggered: tile.editRequested()
        }
        TileMenuItem {
            objectName: "deleteHostMenuItem"
            text: "Delete"
            textColor: Theme.error
            onTriggered: tile.deleteRequested()
        }
    }
}
