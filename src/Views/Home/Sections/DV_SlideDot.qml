import QtQuick
import QtQuick.Controls
import Reveziz

// A page dot of a slider: a capsule, wide and dark for the current slide. While the slides
// change, the slider moves `wide` of the dot coming in and of the one giving way in step.
AbstractButton {
    id: dot

    required property int index
    // How far this is the current slide's dot: 1 wide and dark, 0 narrow and light.
    property real wide: 0
    property real dotHeight: 7
    property real currentWidth: 24
    property real otherOpacity: 0.35

    readonly property color otherColor: Theme.alpha(Theme.mutedForeground, dot.otherOpacity)

    objectName: "slideDot"
    implicitWidth: dot.dotHeight + (dot.currentWidth - dot.dotHeight) * dot.wide
    implicitHeight: dot.dotHeight
    Accessible.name: DiscoverLayout.slideLabel(dot.index)

    background: Rectangle {
        radius: dot.dotHeight / 2
        color: Qt.rgba(dot.otherColor.r + (Theme.foreground.r - dot.otherColor.r) * dot.wide,
                       dot.otherColor.g + (Theme.foreground.g - dot.otherColor.g) * dot.wide,
                       dot.otherColor.b + (Theme.foreground.b - dot.otherColor.b) * dot.wide,
                       dot.otherColor.a + (Theme.foreground.a - dot.otherColor.a) * dot.wide)
    }
}
