// A full-width tile of the profile page: icon, title and a chevron. The danger tile
// is red; a tile without action (the e-mail tile) has no chevron.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

Rectangle {
    id: tile
    property string icon
    property string title
    property bool isDanger: false
    property bool hasAction: true
    // Shrinks the title to fit on one line instead of cutting it (the e-mail address).
    property bool fitTitle: false
    signal clicked()

    readonly property color tint: isDanger ? Theme.error : Theme.foreground

    implicitHeight: 56
    radius: Theme.radius
    color: hover.hovered && hasAction ? Qt.lighter(Theme.background, 1.25) : Theme.background
    border.color: isDanger ? Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.4) : Theme.faint

    HoverHandler {
        id: hover
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 16
        Icon {
            name: tile.icon
            size: 22
            color: tile.tint
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: tile.title
            color: tile.tint
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLarge
            verticalAlignment: Text.AlignVCenter
            elide: tile.fitTitle ? Text.ElideNone : Text.ElideRight
            fontSizeMode: tile.fitTitle ? Text.HorizontalFit : Text.FixedSize
            minimumPixelSize: 8
        }
        Icon {
            visible: tile.hasAction
            name: "chevron_right"
            size: 22
            color: tile.isDanger ? Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.7) : Theme.hintText
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: tile.hasAction
        cursorShape: tile.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.clicked()
    }
}
