// The header row of a list page: its title on the left and, on the right, whatever
// the page puts inside (the sync indicator).
// Use: `PageHeader { title: "Hosts"; SyncStatusBubble {} }`.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

RowLayout {
    property alias title: titleText.text
    default property alias trailing: trailingRow.data

    spacing: 12
    Text {
        id: titleText
        Layout.fillWidth: true
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
    Row {
        id: trailingRow
        spacing: 8
    }
}
