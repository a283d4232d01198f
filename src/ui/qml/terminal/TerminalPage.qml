// The full-window SSH terminal for one host. Open it from anywhere with
//   NavigatorKey.push("qrc:/qt/qml/Velnor/Terminal/TerminalPage.qml", { host: hostRecord })
// where hostRecord is the vault's HostRecord as a JS object. Leaving the page (the close
// button or any other way) destroys the controller, which closes the session.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Terminal

Item {
    id: page
    property var host: ({})
    // The key bar shows while an on-screen keyboard takes space at the bottom.
    property bool keyBarShown: Qt.inputMethod.visible && Qt.inputMethod.keyboardRectangle.height > 0
    readonly property alias controller: controller

    TerminalPageController {
        id: controller
        host: page.host
        onFocusTerminalRequested: terminalView.forceActiveFocus()
    }

    Component.onCompleted: {
        terminalView.forceActiveFocus();
        controller.start();
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.preferredHeight: 48
            spacing: 4

            ChromeButton {
                iconName: "code"
                onClicked: snipsDrawer.open()
            }
            Row {
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 16
                    name: controller.isConnected ? "check_circle"
                        : controller.isConnecting ? "sync" : "error"
                    color: controller.isConnected ? Theme.success
                        : controller.isConnecting ? Theme.warning : Theme.error
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: controller.statusText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
            ChromeButton {
                iconName: "close"
                onClicked: NavigatorKey.pop()
            }
        }

        TerminalView {
            id: terminalView
            controller: controller
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        VirtualKeyboard {
            Layout.fillWidth: true
            visible: page.keyBarShown
            isCtrlActive: controller.ctrlActive
            isAltActive: controller.altActive
            onKeyPressed: sequence => controller.handleVirtualKey(sequence)
            onCtrlChanged: active => controller.ctrlActive = active
            onAltChanged: active => controller.altActive = active
        }
    }

    Drawer {
        id: snipsDrawer
        parent: page
        edge: Qt.LeftEdge
        width: Math.min(360, page.width * 0.85)
        height: page.height
        background: Rectangle { color: Theme.background }

        // Made afresh at every opening, so the list is re-read and an unsaved form is dropped.
        Loader {
            anchors.fill: parent
            active: snipsDrawer.visible
            sourceComponent: SnipsDrawer {
                onSnipSelected: command => {
                    controller.handleSnipInsert(command);
                    snipsDrawer.close();
                }
            }
        }
    }
}
