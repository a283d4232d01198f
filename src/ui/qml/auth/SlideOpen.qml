// Reveals its content by sliding it open (300 ms, ease-in-out) when `open` turns true.
import QtQuick
import QtQuick.Layouts

Item {
    id: slide
    property bool open: false
    default property alias content: holder.data

    Layout.fillWidth: true
    Layout.preferredHeight: open ? holder.implicitHeight : 0
    implicitHeight: holder.implicitHeight
    visible: Layout.preferredHeight > 0
    opacity: open ? 1 : 0
    // Clip only while sliding: a field's floating label sits above the field's top
    // and would be cut off once open.
    clip: sliding.running

    Behavior on Layout.preferredHeight {
        NumberAnimation { id: sliding; duration: 300; easing.type: Easing.InOutCubic }
    }
    Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

    ColumnLayout {
        id: holder
        width: slide.width
        spacing: 12
    }
}
