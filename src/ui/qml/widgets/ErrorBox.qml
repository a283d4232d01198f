// The red-tinted box with an error icon that forms show under their fields.
// Use: `ErrorBox { message: controller.errorMessage }`: it is hidden while the message is empty.
// When a message appears in a form that scrolls, the form scrolls so the message
// and the button under it are in view.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: box
    property string message

    visible: message.length > 0
    // The form places the box on a later layout pass, so it is brought into view
    // when it moves or grows shortly after its message changed, not only at once.
    property double revealUntil: 0
    onMessageChanged: {
        revealUntil = Date.now() + 500;
        Qt.callLater(reveal);
    }
    onYChanged: if (Date.now() < revealUntil) Qt.callLater(reveal)
    onHeightChanged: if (Date.now() < revealUntil) Qt.callLater(reveal)

    // Room kept below the box for the form's button.
    readonly property real buttonRoom: 88

    function reveal() {
        if (!visible)
            return;
        for (let area = parent; area; area = area.parent) {
            if (!(area instanceof Flickable))
                continue;
            const top = box.mapToItem(area.contentItem, 0, 0).y;
            const bottom = Math.min(area.contentHeight, top + box.height + buttonRoom);
            if (bottom > area.contentY + area.height)
                area.contentY = Math.max(0, bottom - area.height);
            else if (top < area.contentY)
                area.contentY = Math.max(0, top - 16);
            return;
        }
    }

    implicitHeight: row.implicitHeight + 24
    radius: Theme.radius
    color: Theme.errorTint
    border.color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.5)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Icon {
            name: "error_outline"
            size: 20
            color: Theme.error
            Layout.alignment: Qt.AlignTop
        }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: box.message
            color: Theme.error
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }
}
