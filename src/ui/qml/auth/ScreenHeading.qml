// The title and the centred explanation under it on the sign-in and vault screens.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

ColumnLayout {
    property alias title: titleText.text
    property alias subtitle: subtitleText.text

    Layout.fillWidth: true
    spacing: 8

    Text {
        id: titleText
        objectName: "title"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    Text {
        id: subtitleText
        objectName: "subtitle"
        visible: text.length > 0
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        lineHeight: 1.25
        wrapMode: Text.Wrap
    }
}
