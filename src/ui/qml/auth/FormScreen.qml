// The frame of the sign-in and vault screens: the dark page with one centred column,
// at most 400 pixels wide, that scrolls when the window is too small for it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets

Rectangle {
    id: screen
    default property alias content: column.data
    property alias flickable: flick

    color: Theme.background

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 96)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: Math.min(Theme.formMaxWidth, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(48, (flick.contentHeight - implicitHeight) / 2)
            spacing: 16
        }
    }
}
