// A flat text button for secondary actions ("Forgot Master Password?", "Back to Login").
// Use: `TextLinkButton { text: "Change email"; onClicked: ... }`; set `color` for a red one.
import QtQuick
import QtQuick.Controls.Basic

Button {
    id: button
    property color color: Theme.secondaryText

    flat: true
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.color
        opacity: button.enabled ? 1.0 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.radius
        color: button.down ? Theme.faint : button.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    }
}
