// The round floating "+" button at the bottom right of a list page.
// Use: `AddButton { onClicked: ... }` inside the page; it anchors itself.
import QtQuick
import QtQuick.Controls.Basic
import Velnor.Widgets

AbstractButton {
    id: button
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    anchors.margins: 24
    implicitWidth: 56
    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    contentItem: Icon {
        name: "add"
        size: 28
        color: Theme.onAccent
    }
    background: Rectangle {
        radius: 16
        color: button.down ? Qt.darker(Theme.foreground, 1.15)
             : button.hovered ? Qt.lighter(Theme.foreground, 1.06) : Theme.foreground
    }
}
