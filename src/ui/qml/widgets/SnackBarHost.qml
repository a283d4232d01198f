// Shows the snack bars requested through NavigatorKey.showSuccess()/showError() at the
// bottom of the window: green for success, red for errors, 4 seconds unless the request
// names another duration. A new message replaces the one on screen.
// Use: one instance at the root of the window, above the navigator (MainApp does this).
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

Item {
    id: host
    anchors.fill: parent
    z: 1000

    property string currentText
    property bool currentIsError

    function show(text, isError, durationMs) {
        currentText = text;
        currentIsError = isError;
        hideTimer.interval = durationMs > 0 ? durationMs : 4000;
        hideTimer.restart();
        bar.shown = true;
    }

    Connections {
        target: NavigatorKey
        function onSnackBarRequested(text, isError, durationMs) { host.show(text, isError, durationMs); }
    }

    Timer {
        id: hideTimer
        onTriggered: bar.shown = false
    }

    Rectangle {
        id: bar
        objectName: "snackBar"
        property bool shown: false

        anchors.horizontalCenter: parent.horizontalCenter
        y: shown ? host.height - height - 24 : host.height + 8
        width: Math.min(host.width - 32, 640)
        height: label.implicitHeight + 28
        radius: 6
        visible: y < host.height
        color: host.currentIsError ? Theme.error : Theme.success
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Text {
                id: label
                objectName: "snackBarText"
                Layout.fillWidth: true
                text: host.currentText
                color: "#FFFFFF"
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            IconButton {
                iconName: "close"
                iconSize: 18
                color: "#FFFFFF"
                onClicked: bar.shown = false
            }
        }
    }
}
