// The Keys tab: the SSH keys of the open vault by title and type, deleted after a
// confirmation; "+" adds one.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

Rectangle {
    id: page
    objectName: "keysPage"
    color: Theme.background

    KeysController {
        id: controller
        onSucceeded: message => NavigatorKey.showSuccess(message)
        onErrorOccurred: message => NavigatorKey.showError(message)
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.registerSyncListener()
    }

    SheetOpener {
        id: sheets
    }
    Component {
        id: editorComponent
        AddKeySheet {}
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        anchors.bottomMargin: 0
        spacing: 16

        PageHeader {
            title: "Keys"
            Layout.fillWidth: true
            SyncStatusBubble {}
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: keyList
                objectName: "keyList"
                anchors.fill: parent
                clip: true
                spacing: 8
                bottomMargin: 96
                model: controller.keys
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    width: keyList.width
                    height: 72
                    radius: Theme.radius
                    color: Theme.surface

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 4
                        spacing: 16
                        Icon {
                            name: "vpn_key"
                            size: 28
                            color: Theme.secondaryText
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                Layout.fillWidth: true
                                text: tile.modelData.title
                                elide: Text.ElideRight
                                color: Theme.foreground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontLarge
                                font.weight: Font.Bold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: tile.modelData.keyType
                                elide: Text.ElideRight
                                color: Theme.secondaryText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                            }
                        }
                        IconButton {
                            objectName: "deleteKeyButton"
                            iconName: "delete_outline"
                            color: Theme.error
                            onClicked: {
                                deleteDialog.keyId = tile.modelData.id;
                                deleteDialog.open();
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: keyList.count === 0
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "key_off"
                    size: 64
                    color: Theme.hintText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No SSH keys yet"
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                }
            }
        }
    }

    AddButton {
        objectName: "addKeyButton"
        onClicked: sheets.open(editorComponent, {}, result => { if (result) controller.loadKeys(); })
    }

    ConfirmDialog {
        id: deleteDialog
        property string keyId
        title: "Delete SSH Key?"
        text: "Are you sure you want to delete this SSH key? This action cannot be undone."
        confirmText: "Delete"
        onConfirmed: controller.deleteKey(keyId)
    }
}
