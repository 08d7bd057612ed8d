import QtQuick
import QtQuick.Controls
import Reveziz

// A page dot of a slider: a capsule, wide and dark for the current slide. While the slides
// change, the dot of the slide coming in grows and darkens as the one of the slide replaced
// gives way, both following the slider's `progress` (so the row keeps its width).
AbstractButton {
    id: dot

    required property int index
    property bool current: false
    // The dot of the slide being replaced while the slides change.
    property bool replaced: false
    // How far the change of slide has come: 1 once done.
    property real progress: 1
    property real dotHeight: 7
    property real currentWidth: 24
    property real otherOpacity: 0.35

    // 1 for the current slide's dot once the change is done, 0 for any other.
    readonly property real wide: dot.current ? dot.progress : dot.replaced ? 1 - dot.progress : 0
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
