pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow under a rounded card, placed inside the card: rings of faint rounded rectangles,
// each a step wider than the last, rather than a shader effect, so that every scene graph
// backend draws it. `strength` is the darkness where every ring overlaps, `blur` how far the
// shadow reaches past the card's edge, `offsetY` how far it falls below the card.
Item {
    id: shadow
    property real radius: 0
    property real blur: 30
    property real offsetY: 18
    property real strength: 0.5
    readonly property int rings: Math.max(1, Math.round(blur / 2))

    anchors.fill: parent
    z: -1

    Repeater {
        model: shadow.rings
        delegate: Rectangle {
            id: ring
            required property int index
            readonly property real spread: (ring.index + 1) * shadow.blur / shadow.rings
            x: -ring.spread
            y: shadow.offsetY - ring.spread
            width: shadow.width + 2 * ring.spread
            height: shadow.height + 2 * ring.spread
            radius: shadow.radius + ring.spread
            color: Qt.rgba(0, 0, 0, shadow.strength / shadow.rings)
        }
    }
}
