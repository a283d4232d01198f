// The full-width main action of a form. While `loading` it is disabled and shows a spinner.
// Use: `PrimaryButton { text: "Unlock"; loading: controller.isLoading; onClicked: ... }`.
// `destructive: true` paints it red (confirmations of deletions).
import QtQuick
import QtQuick.Controls.Basic

Button {
    id: button
    property bool loading: false
    property bool destructive: false
    readonly property color fill: destructive ? Theme.error : Theme.foreground

    enabled: !loading
    implicitHeight: Theme.buttonHeight
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontLarge
    font.weight: Font.DemiBold
    hoverEnabled: true

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Text {
            id: label
            anchors.centerIn: parent
            visible: !button.loading
            text: button.text
            font: button.font
            color: button.destructive ? "#FFFFFF" : Theme.onAccent
            elide: Text.ElideRight
        }
        Spinner {
            anchors.centerIn: parent
            size: 20
            running: button.loading
            color: button.destructive ? "#FFFFFF" : Theme.onAccent
        }
    }

    background: Rectangle {
        radius: Theme.radius
        color: !button.enabled ? Qt.rgba(button.fill.r, button.fill.g, button.fill.b, 0.45)
             : button.down ? Qt.darker(button.fill, 1.15)
             : button.hovered ? Qt.lighter(button.fill, 1.06)
             : button.fill
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
