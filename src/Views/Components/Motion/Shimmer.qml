import QtQuick
import Reveziz

// The loading look of a placeholder shape: the muted colour with a light band sweeping across,
// moved by a ShimmerMotion (1.4 s a sweep, in steps, for a few seconds each time it comes on
// screen). `phase` runs from -1.5 to 1.5; a card shares one phase among its shapes. The band is
// drawn inside the shape's rounded corners, and not at all while the motion rests.
Rectangle {
    id: shimmer

    property real phase: -1.5
    property bool sweeping: true

    color: Theme.muted
    clip: true

    ShimmerBand {
        objectName: "shimmerBand"
        anchors.fill: parent
        visible: shimmer.sweeping
        phase: shimmer.phase
        radius: shimmer.radius
        color: Theme.shimmer
    }
}
