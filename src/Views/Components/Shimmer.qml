import QtQuick
import Reveziz

// The loading look of a placeholder shape: the muted colour with a light band sweeping across,
// 1.4 s a sweep, for as long as it is shown. `phase` runs from -1.5 to 1.5; a card shares one
// phase among its shapes.
Rectangle {
    id: shimmer

    property real phase: -1.5

    color: Theme.muted

    // The band moves inside a rectangle that stays in the shape's place, so it never shows
    // outside the rounded corners (a clip is only ever square). Its stops stay within the
    // rectangle, each with the band's strength at that point.
    readonly property real centre: 0.5 + shimmer.phase * 200 / Math.max(1, shimmer.width)

    function stopAt(offset: real): real {
        return Math.min(1, Math.max(0, shimmer.centre + offset))
    }
    function bandAt(position: real) {
        const strength = Math.max(0, 1 - Math.abs(position - shimmer.centre) / 0.5)
        const c = Theme.shimmer
        return Qt.rgba(c.r, c.g, c.b, c.a * strength)
    }

    Rectangle {
        anchors.fill: parent
        radius: shimmer.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: shimmer.stopAt(-0.5)
                color: shimmer.bandAt(shimmer.stopAt(-0.5))
            }
            GradientStop {
                position: shimmer.stopAt(0)
                color: shimmer.bandAt(shimmer.stopAt(0))
            }
            GradientStop {
                position: shimmer.stopAt(0.5)
                color: shimmer.bandAt(shimmer.stopAt(0.5))
            }
        }
    }
}
