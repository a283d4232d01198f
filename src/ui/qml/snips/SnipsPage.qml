// The Snips tab: saved commands, copied with a click and deleted with a long press
// after a confirmation; "+" adds one.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

Rectangle {
    id: page
    objectName: "snipsPage"
    color: Theme.background

    SnipsController {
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
        AddSnipSheet {}
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        anchors.bottomMargin: 0
        spacing: 16

        PageHeader {
            title: "Snips"
            Layout.fillWidth: true
            SyncStatusBubble {}
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                anchors.centerIn: parent
                size: 32
                running: controller.isLoading
            }

            ListView {
                id: snipList
                objectName: "snipList"
                anchors.fill: parent
                visible: !controller.isLoading
                clip: true
                spacing: 8
                bottomMargin: 96
                model: controller.snips
                ScrollBar.vertical: ScrollBar {}
                delegate: SnipTile {
                    required property var modelData
                    width: snipList.width
                    description: modelData.description
                    command: modelData.command
                    copied: controller.copiedCommand.length > 0 && controller.copiedCommand === modelData.command
                    onCopyRequested: controller.copyToClipboard(modelData.command)
                    onDeleteRequested: {
                        deleteDialog.snipId = modelData.id;
                        deleteDialog.text = "Are you sure you want to delete \"" + modelData.description + "\"?";
                        deleteDialog.open();
                    }
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: !controller.isLoading && snipList.count === 0
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "integration_instructions"
                    size: 72
                    color: Theme.hintText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No snips yet"
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Tap + to add your first command snip"
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                }
            }
        }
    }

    AddButton {
        objectName: "addSnipButton"
        onClicked: sheets.open(editorComponent, {}, result => { if (result) controller.loadSnips(); })
    }

    ConfirmDialog {
        id: deleteDialog
        property string snipId
        title: "Delete Snip"
        confirmText: "Delete"
        onConfirmed: controller.deleteSnip(snipId)
    }
}
