// A modal wait that cannot be dismissed: a spinner and one line of text.
// Use: `ProgressDialog { id: busy; text: "Deleting vault..." }`, then busy.open() / busy.close().
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

Dialog {
    id: dialog
    property string text

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 24

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    background: Rectangle {
        color: Theme.surface
        radius: 12
    }

    contentItem: Row {
        spacing: 20
        Spinner {
            size: 28
            anchors.verticalCenter: parent.verticalCenter
            running: dialog.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.text
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontLarge
        }
    }
}
