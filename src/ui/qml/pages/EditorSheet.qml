// A modal bottom sheet for an editor: a dimmed backdrop and a dark, top-rounded
// panel that opens at `initialFraction` of the window height and can be dragged by
// its handle between `minFraction` and `maxFraction`; dragging it well below the
// minimum, clicking the backdrop or pressing Escape closes it without a result.
// The sheet lives in the window's content (below the snack bars, so an editor's
// messages stay visible) and destroys itself once closed.
// Use: `EditorSheet { title: "Add SSH Key"; <form items> }` created with
// `component.createObject(window.contentItem)`; listen to `closed(result)` and
// call `close(true)` after storing.
import QtQuick
import QtQuick.Controls.Basic
import Velnor.Widgets

FocusScope {
    id: sheet
    property string title
    property real initialFraction: 0.9
    property real minFraction: 0.5
    property real maxFraction: 0.95
    property real fraction: initialFraction
    default property alias content: body.data
    property alias headerExtra: headerExtraRow.data
    property bool _closing: false

    signal closed(bool result)

    function close(result) {
        if (_closing)
            return;
        _closing = true;
        sheet.closed(result === true);
        sheet.destroy();
    }

    // Takes the focus away from the fields, which also closes an on-screen keyboard.
    function dropFocus() {
        sheet.forceActiveFocus();
        Qt.inputMethod.hide();
    }

    anchors.fill: parent
    z: 900
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: close(false)

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close(false)
        }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: sheet.height * sheet.fraction
        color: Theme.surface
        radius: 16

        Rectangle {
            // Squares off the bottom corners: only the top is rounded.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        MouseArea {
            // Clicks on the panel outside a control take the focus away.
            anchors.fill: parent
            onClicked: sheet.dropFocus()
        }

        Item {
            id: handleArea
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 24

            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: Theme.border
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeVerCursor
                property real startY
                property real startFraction
                onPressed: mouse => {
                    startY = mapToItem(sheet, mouse.x, mouse.y).y;
                    startFraction = sheet.fraction;
                }
                onPositionChanged: mouse => {
                    const y = mapToItem(sheet, mouse.x, mouse.y).y;
                    const wanted = startFraction - (y - startY) / sheet.height;
                    sheet.fraction = Math.max(sheet.minFraction - 0.2, Math.min(sheet.maxFraction, wanted));
                }
                onReleased: {
                    if (sheet.fraction < sheet.minFraction - 0.1)
                        sheet.close(false);
                    else
                        sheet.fraction = Math.max(sheet.minFraction, sheet.fraction);
                }
            }
        }

        Item {
            id: titleRow
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 12
            height: 48

            Text {
                anchors.left: parent.left
                anchors.right: headerExtraRow.left
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.title
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Row {
                id: headerExtraRow
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
            }
            IconButton {
                id: closeButton
                objectName: "sheetCloseButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                onClicked: sheet.close(false)
            }
        }

        Item {
            id: body
            anchors.top: titleRow.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // The form stays above an on-screen keyboard.
            anchors.bottomMargin: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
        }
    }
}
