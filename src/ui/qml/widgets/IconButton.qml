// A round icon-only button.
// Use: `IconButton { iconName: "close"; onClicked: ... }`.
import QtQuick
import QtQuick.Controls.Basic

AbstractButton {
    id: button
    property string iconName
    property int iconSize: 22
    property color color: Theme.secondaryText

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    contentItem: Icon {
        name: button.iconName
        size: button.iconSize
        color: button.color
        opacity: button.enabled ? 1.0 : 0.4
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.faint : button.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
    }
}
