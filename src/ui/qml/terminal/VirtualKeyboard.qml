// The strip of keys that on-screen keyboards lack, with latching Ctrl and Alt. It sends
// nothing itself: the terminal page applies the latches and writes to the session.
// Use: `VirtualKeyboard { isCtrlActive: c.ctrlActive; onKeyPressed: s => c.handleVirtualKey(s);
//       onCtrlChanged: v => c.ctrlActive = v; ... }`.
import QtQuick
import Velnor.Widgets
import Velnor.Terminal

Rectangle {
    id: bar
    property bool isCtrlActive: false
    property bool isAltActive: false

    signal keyPressed(string sequence)
    signal ctrlChanged(bool active)
    signal altChanged(bool active)

    implicitHeight: 48
    color: Theme.surface

    function isActive(label) {
        return (label === "Ctrl" && bar.isCtrlActive) || (label === "Alt" && bar.isAltActive);
    }

    function tap(key) {
        if (key.label === "Hide") {
            // Taking the focus away dismisses the on-screen keyboard, and with it this bar.
            bar.forceActiveFocus();
            Qt.inputMethod.hide();
        } else if (key.type === "toggle") {
            if (key.label === "Ctrl")
                bar.ctrlChanged(!bar.isCtrlActive);
            else
                bar.altChanged(!bar.isAltActive);
        } else if (key.sequence !== undefined) {
            bar.keyPressed(key.sequence);
        }
    }

    ListView {
        id: keys
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: VirtualKeyTable.keys

        delegate: Item {
            id: slot
            required property var modelData
            readonly property bool active: bar.isActive(modelData.label)
            width: modelData.icon !== "" ? 44 : Math.max(40, chipText.implicitWidth + 20)
            height: keys.height

            Rectangle {
                anchors.centerIn: parent
                width: parent.width
                height: 34
                radius: 6
                color: slot.active ? Qt.rgba(0.298, 0.686, 0.314, 0.2) : Theme.background
                border.width: 1
                border.color: slot.active ? Theme.success : Theme.faint

                Icon {
                    anchors.centerIn: parent
                    visible: slot.modelData.icon !== ""
                    name: slot.modelData.icon
                    size: 18
                    color: slot.active ? Theme.success : Theme.foreground
                }
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    visible: slot.modelData.icon === ""
                    text: slot.modelData.label
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: slot.active ? Theme.success : Theme.foreground
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: bar.tap(slot.modelData)
                }
            }
        }
    }
}
