import QtQuick

// A soft shadow under a rounded card, placed inside the card: the card's shape blurred on the
// processor once per size (image://softshadow), so that every scene graph renderer draws it
// the same. `strength` is the darkness under the card, `blur` how far the shadow reaches past
// the card's edge, `offsetY` how far it falls below the card.
Item {
    id: shadow
    property real radius: 0
    property real blur: 30
    property real offsetY: 18
    property real strength: 0.5
    // Mirrors the provider's reach: three standard deviations of blur / 2.
    readonly property int reach: Math.ceil(3 * shadow.blur / 2)

    anchors.fill: parent
    z: -1

    Image {
        x: -shadow.reach
        y: shadow.offsetY - shadow.reach
        width: shadow.width + 2 * shadow.reach
        height: shadow.height + 2 * shadow.reach
        visible: shadow.width > 0 && shadow.height > 0
        smooth: true
        cache: true
        source: visible ? "image://softshadow/" + Math.round(shadow.width) + "x" + Math.round(shadow.height) + "/"
                          + Math.round(shadow.radius) + "/" + Math.round(shadow.blur) + "/"
                          + Math.round(shadow.strength * 100)
                        : ""
    }
}
