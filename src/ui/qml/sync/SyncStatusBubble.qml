// The sync indicator in the header of the hosts, keys and snips pages. All three
// share one state (SyncStatusBubbleState.globalKey), so a sync started on one page
// keeps going, and keeps its look, on the next.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

Rectangle {
    id: bubble
    objectName: "syncStatusBubble"
    readonly property var bubbleState: link.bubbleState
    readonly property bool syncing: bubbleState !== null && bubbleState.isSyncing

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: height / 2
    color: bubbleState ? bubbleState.background : "transparent"

    SyncStatusBubbleLink {
        id: link
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            id: icon
            name: bubble.bubbleState ? bubble.bubbleState.icon : ""
            size: 16
            color: "#FFFFFF"
            RotationAnimation on rotation {
                running: bubble.syncing
                from: 0
                to: 360
                duration: 2000
                loops: Animation.Infinite
                onStopped: icon.rotation = 0
            }
        }
        Text {
            objectName: "syncLabel"
            text: bubble.bubbleState ? bubble.bubbleState.label : ""
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (bubble.bubbleState) bubble.bubbleState.handleTap()
    }

    Connections {
        target: bubble.bubbleState
        function onPasswordMismatch() { mismatchDialog.open(); }
    }

    Dialog {
        id: mismatchDialog
        objectName: "passwordMismatchDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        width: Math.min(480, (parent ? parent.width : 480) - 48)
        padding: 24
        background: Rectangle {
            color: Theme.surface
            radius: 12
        }

        header: Text {
            text: "Password Mismatch"
            color: Theme.foreground
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            leftPadding: 24
            topPadding: 24
        }

        contentItem: ColumnLayout {
            spacing: 8
            Repeater {
                model: [
                    { text: "Your local vault uses a different master password than your cloud vault.", bold: false },
                    { text: "To sync, you need to use the same master password on all devices.", bold: false },
                    { text: "Options:", bold: true },
                    { text: "• Delete local vault and restore from cloud", bold: false },
                    { text: "• Keep local vault (cloud won't sync)", bold: false }
                ]
                Text {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.topMargin: modelData.bold ? 8 : 0
                    wrapMode: Text.Wrap
                    text: modelData.text
                    color: modelData.bold ? Theme.foreground : Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: modelData.bold ? Font.Bold : Font.Normal
                }
            }
        }

        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            TextLinkButton {
                objectName: "keepLocalButton"
                text: "Keep Local"
                color: Theme.foreground
                Layout.bottomMargin: 16
                onClicked: mismatchDialog.close()
            }
            PrimaryButton {
                objectName: "deleteAndRestoreButton"
                text: "Delete & Restore"
                destructive: true
                implicitHeight: 40
                font.pixelSize: Theme.fontBody
                leftPadding: 18
                rightPadding: 18
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                onClicked: {
                    mismatchDialog.close();
                    NavigatorKey.showError(
                        "Please delete vault from Profile > Delete Vault, then restore on next login", 4000);
                }
            }
        }
    }
}
