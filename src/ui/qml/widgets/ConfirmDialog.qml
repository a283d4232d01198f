// A modal question with "Cancel" and a red confirming button. Clicking outside or
// pressing Escape counts as "Cancel": exactly one of confirmed()/cancelled() follows open().
// Use:
//   ConfirmDialog {
//       id: ask; title: "Delete Host"; text: "Delete this host?"; confirmText: "Delete"
//       onConfirmed: controller.deleteHost(id)
//   }
//   ... ask.open()
// For a richer body put items inside it (they replace `text`); `titleColor` colours the title.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts

Dialog {
    id: dialog
    property string text
    property string confirmText: "Delete"
    property color titleColor: Theme.foreground
    default property alias body: bodyColumn.data
    property bool _confirmed: false

    signal confirmed()
    signal cancelled()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    padding: 24
    topPadding: 20
    font.family: Theme.fontFamily

    onAboutToShow: _confirmed = false
    onClosed: _confirmed ? confirmed() : cancelled()

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }

    header: Text {
        text: dialog.title
        visible: text.length > 0
        color: dialog.titleColor
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
    }

    contentItem: ColumnLayout {
        id: bodyColumn
        spacing: 8
        Text {
            visible: bodyColumn.children.length <= 1
            Layout.fillWidth: true
            text: dialog.text
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            lineHeight: 1.2
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        TextLinkButton {
            objectName: "cancelButton"
            text: "Cancel"
            color: Theme.foreground
            Layout.bottomMargin: 16
            onClicked: dialog.close()
        }
        PrimaryButton {
            objectName: "confirmButton"
            text: dialog.confirmText
            destructive: true
            implicitHeight: 40
            font.pixelSize: Theme.fontBody
            leftPadding: 18
            rightPadding: 18
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: {
                dialog._confirmed = true;
                dialog.close();
            }
        }
    }
}
