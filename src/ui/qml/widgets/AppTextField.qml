// An outlined text field with a floating label, a hint shown while it is focused and
// empty, and an optional item at its end (an icon button).
// Use: `AppTextField { label: "Email"; hint: "name@example.com"; onSubmitted: ... }`;
// read and write `text`. `fieldBackground` must match what is painted behind the field
// (Theme.surface inside dialogs and sheets) so the floating label cuts the outline cleanly.
import QtQuick
import QtQuick.Controls.Basic

FocusScope {
    id: root
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias maximumLength: input.maximumLength
    property alias readOnly: input.readOnly
    property alias input: input
    property string label
    property string hint
    property color fieldBackground: Theme.background
    property Component trailing
    readonly property bool floated: input.activeFocus || input.text.length > 0

    // Enter/Return inside the field.
    signal submitted()

    implicitHeight: Theme.fieldHeight
    implicitWidth: 320

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: Theme.radius
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.foreground : Theme.border
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    Rectangle {
        // Gap in the outline behind the floated label.
        visible: root.floated && root.label.length > 0
        x: labelText.x - 4
        y: 0
        width: labelText.width + 8
        height: 2
        color: root.fieldBackground
    }

    Text {
        id: labelText
        text: root.label
        x: 14
        y: root.floated ? -height / 2 : (root.height - height) / 2
        font.family: Theme.fontFamily
        font.pixelSize: root.floated ? Theme.fontSmall : Theme.fontLarge
        color: input.activeFocus ? Theme.foreground : Theme.secondaryText
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on font.pixelSize { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }

    TextInput {
        id: input
        anchors.left: parent.left
        anchors.right: trailingLoader.left
        anchors.leftMargin: 16
        anchors.rightMargin: trailingLoader.width > 0 ? 4 : 16
        anchors.verticalCenter: parent.verticalCenter
        focus: true
        clip: true
        color: Theme.foreground
        selectionColor: Theme.selection
        selectedTextColor: Theme.foreground
        selectByMouse: true
        passwordCharacter: "\u2022"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontLarge
        onAccepted: root.submitted()

        cursorDelegate: Rectangle {
            width: 2
            color: Theme.foreground
            visible: input.activeFocus && input.cursorVisible
        }

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.activeFocus && input.text.length === 0
            text: root.hint
            font: input.font
            color: Theme.hintText
            elide: Text.ElideRight
        }
    }

    Loader {
        id: trailingLoader
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.trailing
        width: item ? item.implicitWidth : 0
    }

    MouseArea {
        // Clicking anywhere in the frame focuses the input, like a native field.
        anchors.fill: parent
        anchors.rightMargin: trailingLoader.width
        cursorShape: Qt.IBeamCursor
        acceptedButtons: Qt.NoButton
    }
}
