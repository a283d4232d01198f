// A round icon-only button for the terminal's header and drawer.
// Use: `ChromeButton { iconName: "close"; tooltip: "Cancel"; onClicked: ... }`.
import QtQuick
import QtQuick.Controls.Basic
import Velnor.Widgets

Item {
    id: button
    property string iconName
    property int iconSize: 22
    property color iconColor: Theme.secondaryText
    property string tooltip

    signal clicked()

    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: area.pressed ? Theme.faint : area.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
    }
    Icon {
        anchors.centerIn: parent
        name: button.iconName
        size: button.iconSize
        color: button.iconColor
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    ToolTip.visible: tooltip !== "" && area.containsMouse
    ToolTip.text: tooltip
}
