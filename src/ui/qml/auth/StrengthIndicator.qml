// The password strength bar with its label, and the rule hint beneath.
// Bound to a StrengthMeter of a form controller.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

ColumnLayout {
    id: indicator
    property var meter

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Rectangle {
            id: track
            Layout.fillWidth: true
            height: 4
            radius: 2
            color: Theme.faint
            Rectangle {
                objectName: "strengthFill"
                width: track.width * (indicator.meter ? indicator.meter.score : 0)
                height: parent.height
                radius: 2
                color: indicator.meter ? indicator.meter.color : Theme.error
                Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            }
        }
        Text {
            objectName: "strengthLabel"
            text: indicator.meter ? indicator.meter.label : ""
            color: indicator.meter ? indicator.meter.color : Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }
    }
    Text {
        Layout.fillWidth: true
        text: "Must contain a number, special char, uppercase & at least 8 characters."
        color: Theme.hintText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.Wrap
    }
}
