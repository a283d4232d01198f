// One item of the main navigation rail: an icon and, unless `showLabel` is false, a
// small label under it. The selected item is drawn at full strength, the others at 50 %.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

Item {
    id: item
    property string icon
    property string label
    property bool showLabel: true
    property bool selected: false
    signal clicked()

    objectName: "navItem_" + (label || icon)
    Layout.fillWidth: true
    Layout.preferredHeight: showLabel ? 68 : 56
    readonly property color tint: selected ? Theme.foreground : Theme.hintText

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: Theme.radius
        color: area.containsMouse && !item.selected ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
    }

    Column {
        anchors.centerIn: parent
        spacing: 4
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: item.icon
            size: 26
            color: item.tint
        }
        Text {
            visible: item.showLabel
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            color: item.tint
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: item.selected ? Font.DemiBold : Font.Normal
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: item.clicked()
    }
}
