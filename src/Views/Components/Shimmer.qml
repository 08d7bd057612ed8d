import QtQuick
import Reveziz

// The loading look of a placeholder shape: the muted colour with a light band sweeping across,
// 1.4 s a sweep, for as long as it is shown. `phase` runs from -1.5 to 1.5; a card shares one
// phase among its shapes.
Rectangle {
    id: shimmer

    property real phase: -1.5

    color: Theme.muted
    clip: true

    Rectangle {
        width: shimmer.width
        height: shimmer.height
        x: shimmer.phase * 200
        radius: shimmer.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: "transparent"
            }
            GradientStop {
                position: 0.5
                color: Theme.shimmer
            }
            GradientStop {
                position: 1
                color: "transparent"
            }
        }
    }
}
