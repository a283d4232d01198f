// The private key input shared by both key editors: caption with the detected type,
// "Upload" through the desktop's file chooser, and an eight-line monospaced area.
// Use: `PrivateKeyField { input: editor.keyInput }`; the editor owns the text, the
// detected type and the rule for naming the key after the file.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

ColumnLayout {
    id: field
    required property PrivateKeyInput input
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        FieldCaption { text: "Private Key" }
        KeyTypeBadge {
            objectName: "keyTypeBadge"
            visible: field.input.detectedType.length > 0
            keyType: field.input.detectedType
        }
        Item { Layout.fillWidth: true }
        Button {
            id: uploadButton
            objectName: "uploadKeyButton"
            flat: true
            hoverEnabled: true
            onClicked: fileDialog.open()
            contentItem: RowLayout {
                spacing: 6
                Icon {
                    name: "upload_file"
                    size: 18
                }
                Text {
                    text: "Upload"
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }
            }
            background: Rectangle {
                radius: Theme.radius
                color: uploadButton.hovered ? Theme.faint : "transparent"
            }
        }
    }

    ScrollView {
        id: scroller
        Layout.fillWidth: true
        Layout.preferredHeight: area.font.pixelSize * 1.4 * 8 + area.topPadding + area.bottomPadding
        clip: true

        TextArea {
            id: area
            objectName: "privateKeyArea"
            text: field.input.text
            onTextChanged: field.input.text = text
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.foreground
            selectionColor: Theme.selection
            selectedTextColor: Theme.foreground
            selectByMouse: true
            font.family: Theme.fontFamily
            font.pixelSize: 13
            placeholderText: "-----BEGIN OPENSSH PRIVATE KEY-----\nPaste your private key here...\n-----END OPENSSH PRIVATE KEY-----"
            placeholderTextColor: Theme.hintText
            padding: 12
            background: Rectangle {
                radius: Theme.radius
                color: "transparent"
                border.width: area.activeFocus ? 2 : 1
                border.color: area.activeFocus ? Theme.foreground : Theme.border
            }
        }
    }

    FileDialog {
        id: fileDialog
        title: "Choose a private key file"
        fileMode: FileDialog.OpenFile
        onAccepted: field.input.importFile(selectedFile)
    }
}
