// The red-tinted box with an error icon that forms show under their fields.
// Use: `ErrorBox { message: controller.errorMessage }`: it is hidden while the message is empty.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: box
    property string message

    visible: message.length > 0
    implicitHeight: row.implicitHeight + 24
    radius: Theme.radius
    color: Theme.errorTint
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.5)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Icon {
            name: "error_outline"
            size: 20
            color: Theme.error
            Layout.alignment: Qt.AlignTop
        }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: box.message
            color: Theme.error
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }
}
