// The host editor's key picker: every key of the vault, then "Add new SSH key".
// Choosing a row tells the editor and closes the picker.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

EditorSheet {
    id: picker
    objectName: "sshKeyPicker"
    required property HostEditorController editor
    title: "Select SSH Key"
    initialFraction: 0.5
    minFraction: 0.3
    maxFraction: 0.9

    component PickerRow: Rectangle {
        id: row
        property string icon
        property string title
        property string subtitle
        property bool selected
        signal chosen()
        height: 60
        radius: Theme.radius
        color: selected ? Theme.faint : "transparent"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            Icon {
                name: row.icon
                size: 22
                color: Theme.secondaryText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: row.title
                    elide: Text.ElideRight
                    color: Theme.foreground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
            Icon {
                visible: row.selected
                name: "check"
                size: 20
                color: Theme.foreground
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.chosen()
        }
    }

    ListView {
        id: keyList
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: 0
        clip: true
        spacing: 4
        model: picker.editor.keys
        delegate: PickerRow {
            required property var modelData
            width: keyList.width
            icon: "vpn_key"
            title: modelData.title
            subtitle: modelData.keyType
            selected: !picker.editor.addNewKeyMode && picker.editor.selectedKeyId === modelData.id
            onChosen: {
                picker.editor.chooseKey(modelData.id);
                picker.close(false);
            }
        }
        footer: PickerRow {
            width: keyList.width
            icon: "add"
            title: "Add new SSH key"
            subtitle: ""
            selected: picker.editor.addNewKeyMode
            onChosen: {
                picker.editor.chooseAddNewKey();
                picker.close(false);
            }
        }
    }
}
