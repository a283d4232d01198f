// The host editor: adds a host, or edits `host` when one is given. All checks and
// the record itself live in HostEditorController; this view lays the form out.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

EditorSheet {
    id: sheet
    objectName: "addHostSheet"
    property var host: ({})
    title: editor.isEditMode ? "Edit Host" : "Add New Host"

    HostEditorController {
        id: editor
        host: sheet.host
        onErrorOccurred: message => NavigatorKey.showError(message)
        onFinished: message => {
            sheet.close(true);
            NavigatorKey.showSuccess(message);
        }
    }

    Timer {
        // The picker opens a moment after the focus left the form; it dies with the sheet.
        id: pickerDelay
        objectName: "pickerDelay"
        interval: 200
        onTriggered: pickers.open(pickerComponent, { editor: editor }, null)
    }
    SheetOpener {
        id: pickers
    }
    Component {
        id: pickerComponent
        SshKeyPicker {}
    }

    ConfirmDialog {
        id: deleteDialog
        title: "Delete Host?"
        text: "Are you sure you want to delete \"" + (sheet.host.name || "") + "\"? This action cannot be undone."
        confirmText: "Delete"
        onConfirmed: editor.deleteHost()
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
                objectName: "nameField"
                Layout.fillWidth: true
                label: "Name"
                hint: "Production Server"
                fieldBackground: Theme.surface
                text: editor.name
                onTextChanged: editor.name = text
            }
            AppTextField {
                objectName: "hostnameField"
                Layout.fillWidth: true
                label: "Host IP/Hostname"
                hint: "192.168.1.100 or server.example.com"
                fieldBackground: Theme.surface
                text: editor.hostname
                onTextChanged: editor.hostname = text
            }

            FieldCaption { text: "Label" }
            ComboBox {
                id: labelBox
                objectName: "labelDropdown"
                Layout.fillWidth: true
                implicitHeight: Theme.fieldHeight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontLarge
                textRole: "text"
                valueRole: "value"
                model: editor.labels.map(label => ({ text: label, value: label }))
                       .concat([{ text: "Add new label", value: "add_new" }])
                currentIndex: editor.addingNewLabel ? count - 1 : indexOfValue(editor.selectedLabel)
                displayText: editor.addingNewLabel ? "Add new label" : editor.selectedLabel
                onActivated: index => {
                    editor.chooseLabel(valueAt(index));
                    if (editor.addingNewLabel)
                        newLabelField.forceActiveFocus();
                }
                contentItem: Text {
                    leftPadding: 16
                    text: labelBox.displayText
                    font: labelBox.font
                    color: Theme.foreground
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: "transparent"
                    border.color: Theme.border
                }
                delegate: ItemDelegate {
                    id: labelEntry
                    required property var modelData
                    required property int index
                    width: labelBox.width
                    highlighted: labelBox.highlightedIndex === index
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            visible: labelEntry.modelData.value === "add_new"
                            name: "add"
                            size: 18
                        }
                        Text {
                            Layout.fillWidth: true
                            text: labelEntry.modelData.text
                            elide: Text.ElideRight
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                        }
                    }
                    background: Rectangle {
                        color: labelEntry.highlighted ? Theme.faint : Theme.surface
                    }
                }
                popup.background: Rectangle {
                    color: Theme.surface
                    border.color: Theme.border
                    radius: Theme.radius
                }
            }
            RowLayout {
                visible: editor.addingNewLabel
                Layout.fillWidth: true
                spacing: 8
                AppTextField {
                    id: newLabelField
                    objectName: "newLabelField"
                    Layout.fillWidth: true
                    label: "New Label"
                    hint: "Enter new label name"
                    fieldBackground: Theme.surface
                    text: editor.newLabelText
                    onTextChanged: editor.newLabelText = text
                    onSubmitted: editor.confirmNewLabel()
                }
                PrimaryButton {
                    text: "Add"
                    Layout.preferredWidth: 96
                    onClicked: editor.confirmNewLabel()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppTextField {
                    objectName: "usernameField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    label: "Username"
                    hint: "root"
                    fieldBackground: Theme.surface
                    text: editor.username
                    onTextChanged: editor.username = text
                }
                AppTextField {
                    objectName: "portField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Port"
                    hint: "22"
                    fieldBackground: Theme.surface
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: editor.portText
                    onTextChanged: editor.portText = text
                }
            }

            FieldCaption { text: "Authentication Method" }
            Repeater {
                model: [
                    { value: "password", text: "Username + Password", icon: "password" },
                    { value: "ssh_key", text: "SSH Key (RSA, Ed25519, ECDSA)", icon: "vpn_key" },
                    { value: "ssh_key_passphrase", text: "SSH Key + Passphrase", icon: "enhanced_encryption" }
                ]
                AuthMethodTile {
                    objectName: "authMethodTile_" + modelData.value
                    required property var modelData
                    Layout.fillWidth: true
                    icon: modelData.icon
                    text: modelData.text
                    selected: editor.authMethod === modelData.value
                    onClicked: editor.authMethod = modelData.value
                }
            }

            PasswordField {
                objectName: "passwordField"
                visible: editor.authMethod === "password"
                Layout.fillWidth: true
                label: "Password"
                hint: "Enter password"
                fieldBackground: Theme.surface
                text: editor.password
                onTextChanged: editor.password = text
            }

            ColumnLayout {
                visible: editor.authMethod === "ssh_key" || editor.authMethod === "ssh_key_passphrase"
                Layout.fillWidth: true
                spacing: 12

                FieldCaption { text: "SSH Key" }
                Rectangle {
                    objectName: "sshKeyField"
                    Layout.fillWidth: true
                    implicitHeight: Theme.fieldHeight
                    radius: Theme.radius
                    color: "transparent"
                    border.color: Theme.border
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 10
                        Icon {
                            name: editor.addNewKeyMode ? "add" : "vpn_key"
                            size: 20
                            color: Theme.secondaryText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: editor.addNewKeyMode ? "Add new SSH key" : editor.selectedKeyTitle
                            elide: Text.ElideRight
                            color: Theme.foreground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontLarge
                        }
                        KeyTypeBadge {
                            visible: !editor.addNewKeyMode
                            keyType: editor.selectedKeyType
                        }
                        Icon {
                            name: "arrow_drop_down"
                            size: 24
                            color: Theme.secondaryText
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            sheet.dropFocus();
                            pickerDelay.restart();
                        }
                    }
                }

                Rectangle {
                    objectName: "newKeyForm"
                    visible: editor.addNewKeyMode
                    Layout.fillWidth: true
                    implicitHeight: newKeyColumn.implicitHeight + 32
                    radius: Theme.radius
                    color: "transparent"
                    border.color: Theme.border

                    ColumnLayout {
                        id: newKeyColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 14
                        RowLayout {
                            spacing: 8
                            Icon {
                                name: "add_circle_outline"
                                size: 20
                            }
                            Text {
                                text: "Add New SSH Key"
                                color: Theme.foreground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontLarge
                                font.weight: Font.DemiBold
                            }
                        }
                        AppTextField {
                            objectName: "newKeyTitleField"
                            Layout.fillWidth: true
                            label: "Key Title"
                            hint: "e.g., My Production Key"
                            fieldBackground: Theme.surface
                            text: editor.newKeyTitle
                            onTextChanged: editor.newKeyTitle = text
                        }
                        PrivateKeyField {
                            Layout.fillWidth: true
                            input: editor.keyInput
                        }
                        AppTextField {
                            objectName: "newKeyPassphraseField"
                            visible: editor.authMethod === "ssh_key_passphrase"
                            Layout.fillWidth: true
                            label: "Passphrase"
                            hint: "Enter passphrase for this key"
                            fieldBackground: Theme.surface
                            echoMode: TextInput.Password
                            text: editor.newKeyPassphrase
                            onTextChanged: editor.newKeyPassphrase = text
                        }
                    }
                }
            }

            PrimaryButton {
                objectName: "saveHostButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: editor.isEditMode ? "Save Changes" : "Add Host"
                onClicked: {
                    sheet.dropFocus();
                    editor.save();
                }
            }
            Button {
                id: deleteButton
                objectName: "deleteHostButton"
                visible: editor.isEditMode
                Layout.fillWidth: true
                implicitHeight: Theme.buttonHeight
                hoverEnabled: true
                onClicked: deleteDialog.open()
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    Icon {
                        name: "delete"
                        size: 20
                        color: Theme.error
                    }
                    Text {
                        text: "Delete Host"
                        color: Theme.error
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.DemiBold
                    }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle {
                    radius: Theme.radius
                    color: deleteButton.hovered ? Theme.errorTint : "transparent"
                    border.color: Theme.error
                }
            }
        }
    }
}
