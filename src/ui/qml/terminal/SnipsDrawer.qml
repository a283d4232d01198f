// The snips side panel of the terminal: tap a snip to type it into the session, copy it,
// or add one with the inline form. Use: `SnipsDrawer { onSnipSelected: cmd => ... }`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Terminal

Rectangle {
    id: drawer
    signal snipSelected(string command)
    readonly property alias controller: snips

    color: Theme.background

    SnipsDrawerController {
        id: snips
    }
    Component.onCompleted: snips.loadSnips()

    function toggleForm() {
        if (snips.showAddForm) {
            descriptionField.text = "";
            commandField.text = "";
        }
        snips.showAddForm = !snips.showAddForm;
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Snips"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontLarge + 2
                font.weight: Font.DemiBold
                color: Theme.foreground
            }
            ChromeButton {
                iconName: snips.showAddForm ? "close" : "add"
                tooltip: snips.showAddForm ? "Cancel" : "Add Snip"
                onClicked: drawer.toggleForm()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.faint
        }

        Rectangle {
            Layout.fillWidth: true
            visible: snips.showAddForm
            radius: Theme.radius
            color: Theme.surface
            implicitHeight: form.implicitHeight + 24

            ColumnLayout {
                id: form
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: "Description"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.secondaryText
                    }
                    Text {
                        text: descriptionField.length + "/20"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.hintText
                    }
                }
                TextField {
                    id: descriptionField
                    Layout.fillWidth: true
                    maximumLength: 20
                    placeholderText: "e.g., Check Memory"
                    placeholderTextColor: Theme.hintText
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    background: Rectangle {
                        radius: 6
                        color: Theme.background
                        border.color: descriptionField.activeFocus ? Theme.foreground : Theme.border
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: "Command"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.secondaryText
                    }
                    Text {
                        text: commandField.length + "/500"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                        color: Theme.hintText
                    }
                }
                ScrollView {
                    Layout.fillWidth: true
                    // Up to four lines, then it scrolls.
                    Layout.preferredHeight: Math.min(commandField.implicitHeight,
                                                     4 * commandMetrics.height + 16)
                    TextArea {
                        id: commandField
                        placeholderText: "free -h"
                        placeholderTextColor: Theme.hintText
                        color: Theme.foreground
                        font.family: "monospace"
                        font.pixelSize: Theme.fontBody
                        wrapMode: TextEdit.Wrap
                        background: Rectangle {
                            radius: 6
                            color: Theme.background
                            border.color: commandField.activeFocus ? Theme.foreground : Theme.border
                        }
                        // TextArea has no input limit of its own.
                        onTextChanged: if (length > 500) remove(500, length)
                    }
                }
                FontMetrics {
                    id: commandMetrics
                    font: commandField.font
                }
                PrimaryButton {
                    Layout.fillWidth: true
                    text: "Add Snip"
                    onClicked: {
                        if (snips.saveSnip(descriptionField.text, commandField.text)) {
                            descriptionField.text = "";
                            commandField.text = "";
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: snips.showAddForm
            implicitHeight: 1
            color: Theme.faint
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spinner {
                anchors.centerIn: parent
                running: snips.isLoading
            }

            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: !snips.isLoading && snips.snips.length === 0
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "code"
                    size: 48
                    color: Theme.hintText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No snips yet"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.secondaryText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Tap + to add a snip"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                    color: Theme.hintText
                }
            }

            ListView {
                id: list
                anchors.fill: parent
                visible: !snips.isLoading
                clip: true
                spacing: 8
                model: snips.snips

                delegate: Rectangle {
                    id: item
                    required property var modelData
                    width: list.width
                    implicitHeight: content.implicitHeight + 20
                    radius: Theme.radius
                    color: Theme.surface

                    MouseArea {
                        anchors.fill: parent
                        onClicked: drawer.snipSelected(item.modelData.command)
                    }
                    ColumnLayout {
                        id: content
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: item.modelData.description
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                                color: Theme.foreground
                            }
                            ChromeButton {
                                implicitWidth: 28
                                implicitHeight: 28
                                iconSize: 16
                                readonly property bool copied: snips.copiedCommand === item.modelData.command
                                iconName: copied ? "check" : "content_copy"
                                iconColor: copied ? Theme.success : Theme.secondaryText
                                onClicked: snips.copyToClipboard(item.modelData.command)
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: item.modelData.command
                            font.family: "monospace"
                            font.pixelSize: Theme.fontSmall
                            color: Theme.secondaryText
                            maximumLineCount: 2
                            wrapMode: Text.WrapAnywhere
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
