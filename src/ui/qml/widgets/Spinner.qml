// A small indeterminate progress indicator.
// Use: `Spinner { size: 20; color: Theme.onAccent; running: controller.isLoading }`.
import QtQuick

Item {
    id: spinner
    property int size: 20
    property color color: Theme.foreground
    property bool running: true

    implicitWidth: size
    implicitHeight: size
    visible: running

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const line = Math.max(2, spinner.size / 10);
            ctx.lineWidth = line;
            ctx.lineCap = "round";
            ctx.strokeStyle = spinner.color;
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - line) / 2, 0, Math.PI * 1.5);
            ctx.stroke();
        }
        Component.onCompleted: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
    onColorChanged: arc.requestPaint()
}
