import QtQuick
import QtQuick.Shapes
import Reveziz

// A circular progress indicator for a download phase: a faint track; a progress arc from the top
// (downloading in blue, paused in grey), or a quarter arc turning about once a second in steps
// for a few seconds each time it shows (queued in grey, connecting in blue; still under Reduce
// Motion, WaitMotion); and a centre glyph: play when paused, a stop square otherwise.
Item {
    id: ring

    // "downloading", "paused", "idle", "installed", "queued", "connecting", "failed", "completed"
    property string phase: "idle"
    property real progress: 0
    property real size: 26
    property real lineWidth: 3
    property bool showsGlyph: true

    readonly property bool spinning: phase === "queued" || phase === "connecting"
    // Drawn at all: on screen in a window that is shown, so nothing turns unseen.
    readonly property bool onScreen: OnScreen.shown
    readonly property bool showsProgress: phase === "downloading" || phase === "paused"
    readonly property real fraction: Math.max(0.02, Math.min(1, progress))
    readonly property real radius: (size - lineWidth) / 2

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.alpha(Theme.primary, 0.18)
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        objectName: "progressArc"
        anchors.fill: parent
        visible: ring.showsProgress
        ShapePath {
            strokeColor: ring.phase === "paused" ? Theme.mutedForeground : Theme.primary
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * ring.fraction
                Behavior on sweepAngle {
                    NumberAnimation {
                        duration: 250
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
    Shape {
        id: spinner
        objectName: "spinningArc"
        anchors.fill: parent
        visible: ring.spinning
        ShapePath {
            strokeColor: ring.phase === "queued" ? Theme.mutedForeground : Theme.primary
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 90
            }
        }
        rotation: turning.angle
    }
    WaitMotion {
        id: turning
        cycleMs: 980
        active: ring.spinning && ring.onScreen
        reduceMotion: AppearanceManager.reduceMotion
    }
    SymbolIcon {
        anchors.centerIn: parent
        visible: ring.showsGlyph && ring.phase === "paused"
        name: "play.fill"
        color: Theme.mutedForeground
        size: ring.size * 0.32
    }
    Rectangle {
        anchors.centerIn: parent
        visible: ring.showsGlyph && ring.phase !== "paused"
        width: ring.size * 0.36
        height: width
        radius: 2
        color: ring.phase === "queued" ? Theme.mutedForeground : Theme.primary
    }
}
