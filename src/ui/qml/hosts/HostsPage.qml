// The Hosts tab: the hosts of the open vault with the label filter. A click on a
// host opens its terminal; the menu edits or deletes it; "+" adds one.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

Rectangle {
    id: page
    objectName: "hostsPage"
    color: Theme.background

    HostsController {
        id: controller
    }

    // Registered once the first frame is up, so that the indicator exists.
    Timer {
        interval: 0
        running: true
        onTriggered: controller.registerSyncListener()
    }

    function openEditor(hostRecord) {
        sheets.open(editorComponent, hostRecord ? { host: hostRecord } : {},
                    result => { if (result) controller.loadHosts(); });
    }

    SheetOpener {
        id: sheets
    }

    Component {
        id: editorComponent
        AddHostSheet {}
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        anchors.bottomMargin: 0
        spacing: 16

        PageHeader {
            title: "Hosts"
            Layout.fillWidth: true
            SyncStatusBubble {}
        }

        ListView {
            id: chips
            objectName: "labelChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: controller.labels
            delegate: Rectangle {
                id: chip
                required property string modelData
                readonly property bool selected: modelData === controller.selectedLabel
                height: 40
                width: Math.min(chipText.implicitWidth + 32, 240)
                radius: 20
                color: selected ? Theme.foreground : "transparent"
                border.color: selected ? Theme.foreground : Theme.border
                Behavior on color { ColorAnimation { duration: 200 } }

                Text {
                    id: chipText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, chip.width - 32)
                    text: chip.modelData
                    elide: Text.ElideRight
                    color: chip.selected ? Theme.onAccent : Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controller.selectedLabel = chip.modelData
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: hostList
                objectName: "hostList"
                anchors.fill: parent
                clip: true
                spacing: 8
                bottomMargin: 96
                model: controller.hosts
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                delegate: HostTile {
                    width: hostList.width
                    onOpened: NavigatorKey.push("qrc:/qt/qml/Velnor/Terminal/TerminalPage.qml",
                                                { host: controller.hostRecord(vaultIndex) })
                    onEditRequested: page.openEditor(controller.hostRecord(vaultIndex))
                    onDeleteRequested: {
                        deleteDialog.hostId = hostId;
                        deleteDialog.text = "Are you sure you want to delete \"" + name + "\"?";
                        deleteDialog.open();
                    }
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: hostList.count === 0
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "dns"
                    size: 64
                    color: Theme.hintText
                }
                Text {
                    objectName: "emptyHostsText"
                    Layout.alignment: Qt.AlignHCenter
                    text: "No hosts added yet"
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontLarge
                }
            }
        }
    }

    AddButton {
        objectName: "addHostButton"
        onClicked: page.openEditor(null)
    }

    ConfirmDialog {
        id: deleteDialog
        property string hostId
        title: "Delete Host"
        confirmText: "Delete"
        onConfirmed: controller.deleteHost(hostId)
    }
}
