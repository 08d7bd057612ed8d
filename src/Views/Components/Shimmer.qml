import QtQuick
import Reveziz

// The loading look of a placeholder shape: the muted colour with a light band sweeping across,
// 1.4 s a sweep, for as long as it is shown. `phase` runs from -1.5 to 1.5; a card shares one
// phase among its shapes. The band is drawn inside the shape's rounded corners.
Rectangle {
    id: shimmer

    property real phase: -1.5

    color: Theme.muted
    clip: true

    ShimmerBand {
        objectName: "shimmerBand"
        anchors.fill: parent
        phase: shimmer.phase
        radius: shimmer.radius
        color: Theme.shimmer
    }
}
