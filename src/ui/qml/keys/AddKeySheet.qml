// The key editor: adds one SSH private key to the vault.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

EditorSheet {
    id: sheet
    objectName: "addKeySheet"
    title: "Add SSH Key"

    KeyEditorController {
        id: editor
        onErrorOccurred: message => NavigatorKey.showError(message)
        onFinished: message => {
            sheet.close(true);
            NavigatorKey.showSuccess(message);
        }
    }

    Flickable {
        id: form
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 8
            width: Math.min(form.width - 48, 720)
            spacing: 16

            AppTextField {
                objectName: "keyTitleField"
                Layout.fillWidth: true
                label: "Title"
                hint: "e.g., My Production Key"
                fieldBackground: Theme.surface
                text: editor.title
                onTextChanged: editor.title = text
            }
            PrivateKeyField {
                Layout.fillWidth: true
                input: editor.keyInput
            }
            CheckBox {
                id: passphraseBox
                objectName: "hasPassphraseBox"
                checked: editor.hasPassphrase
                onToggled: editor.hasPassphrase = checked
                text: "This key has a passphrase"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                contentItem: Text {
                    leftPadding: passphraseBox.indicator.width + passphraseBox.spacing
                    text: passphraseBox.text
                    font: passphraseBox.font
                    color: Theme.foreground
                    verticalAlignment: Text.AlignVCenter
                }
            }
            PasswordField {
                objectName: "passphraseField"
                visible: editor.hasPassphrase
                Layout.fillWidth: true
                label: "Passphrase"
                hint: "Enter passphrase"
                fieldBackground: Theme.surface
                text: editor.passphrase
                onTextChanged: editor.passphrase = text
            }
            PrimaryButton {
                objectName: "saveKeyButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Add SSH Key"
                onClicked: {
                    sheet.dropFocus();
                    editor.save();
                }
            }
        }
    }
}
