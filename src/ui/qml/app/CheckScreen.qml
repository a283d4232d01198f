// The look of both launch checks: a centred progress indicator on the dark page.
import QtQuick
import Velnor.Widgets

Rectangle {
    color: Theme.background
    Spinner {
        anchors.centerIn: parent
        size: 36
        color: Theme.foreground
    }
}
