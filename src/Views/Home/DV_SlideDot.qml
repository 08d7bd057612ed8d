import QtQuick
import QtQuick.Controls
import Reveziz

// A page dot of a slider: a capsule, wide and dark for the current slide; the width and colour
// change in step with the slides unless motion is reduced.
AbstractButton {
    id: dot

    required property int index
    property bool current: false
    property bool animate: true
    // Of a change of width and colour.
    property int duration: 450
    property real dotHeight: 7
    property real currentWidth: 24
    property real otherOpacity: 0.35

    objectName: "slideDot"
    implicitWidth: dot.current ? dot.currentWidth : dot.dotHeight
    implicitHeight: dot.dotHeight
    Accessible.name: DiscoverLayout.slideLabel(dot.index)

    background: Rectangle {
        radius: dot.dotHeight / 2
        color: dot.current ? Theme.foreground : Theme.alpha(Theme.mutedForeground, dot.otherOpacity)

        Behavior on color {
            enabled: dot.animate
            ColorAnimation { duration: dot.duration; easing.type: Easing.InOutQuad }
        }
    }

    Behavior on implicitWidth {
        enabled: dot.animate
        NumberAnimation { duration: dot.duration; easing.type: Easing.InOutQuad }
    }
}
