import QtQuick
import Reveziz
import QtQuick.Shapes

// A small turning arc: the circular progress indicator of buttons and images. It turns in steps
// for a few seconds each time it comes on screen, then a step a second while it stays (WaitMotion);
// `longWait` tells the view beside it when to say in words what is awaited.
Item {
    id: spinner

    property color color: "white"
    property real size: 16
    property real lineWidth: Math.max(1.5, size / 8)
    // Drawn at all: on screen in a window that is shown, so nothing turns unseen.
    readonly property bool onScreen: OnScreen.shown
    // The wait has gone on for a few seconds, or the arc stands still: words should say what it awaits.
    readonly property bool longWait: motion.longWait

    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        objectName: "spinnerArc"
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.lineWidth) / 2
                radiusY: (spinner.size - spinner.lineWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
        rotation: motion.angle
    }

    WaitMotion {
        id: motion
        cycleMs: 840
        active: spinner.onScreen
        reduceMotion: AppearanceManager.reduceMotion
    }
}
