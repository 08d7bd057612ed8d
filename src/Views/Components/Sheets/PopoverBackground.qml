import QtQuick
import QtQuick.Shapes
import Reveziz

// A popover's box: a rounded rectangle in the popover colour with a thin border inside its edge,
// and a small arrow on its top or bottom edge that points at the control that opened it, drawn
// with the box as one outline. The box fills this item; the arrow stands outside it.
Item {
    id: box

    property real radius: 10
    property real borderWidth: 1
    // The arrow's tip along the edge, from this item's left (the opening control's centre); and
    // the edge that carries it: the top one when the popover opens below its control.
    property real arrowX: width / 2
    property bool arrowOnTop: false
    property real arrowWidth: 14
    property real arrowHeight: 6

    // The arrow keeps clear of the rounded corners.
    readonly property real tipX: Math.max(radius + arrowWidth / 2,
                                          Math.min(width - radius - arrowWidth / 2, arrowX))

    // The shape's bounds take the arrow in: nothing of it is drawn outside them.
    Shape {
        id: outline
        // The outline runs through the middle of the border: its edges x0, y0, x1, y1 (the box's,
        // in the shape's own coordinates).
        readonly property real inset: box.borderWidth / 2
        readonly property real x0: inset
        readonly property real y0: (box.arrowOnTop ? box.arrowHeight : 0) + inset
        readonly property real x1: box.width - inset
        readonly property real y1: y0 + box.height - box.borderWidth
        readonly property real corner: Math.max(0, box.radius - inset)
        readonly property real half: box.arrowWidth / 2
        // The arrow's tip on the top and on the bottom edge: on the edge itself where the edge has
        // no arrow.
        readonly property real topTip: box.arrowOnTop ? y0 - box.arrowHeight : y0
        readonly property real bottomTip: box.arrowOnTop ? y1 : y1 + box.arrowHeight

        y: box.arrowOnTop ? -box.arrowHeight : 0
        width: box.width
        height: box.height + box.arrowHeight
        antialiasing: true

        ShapePath {
            fillColor: Theme.popover
            strokeColor: Theme.border
            strokeWidth: box.borderWidth
            joinStyle: ShapePath.MiterJoin
            startX: outline.x0 + outline.corner
            startY: outline.y0

            PathLine { x: box.tipX - outline.half; y: outline.y0 }
            PathLine { x: box.tipX; y: outline.topTip }
            PathLine { x: box.tipX + outline.half; y: outline.y0 }
            PathLine { x: outline.x1 - outline.corner; y: outline.y0 }
            PathArc {
                x: outline.x1
                y: outline.y0 + outline.corner
                radiusX: outline.corner
                radiusY: outline.corner
            }
            PathLine { x: outline.x1; y: outline.y1 - outline.corner }
            PathArc {
                x: outline.x1 - outline.corner
                y: outline.y1
                radiusX: outline.corner
                radiusY: outline.corner
            }
            PathLine { x: box.tipX + outline.half; y: outline.y1 }
            PathLine { x: box.tipX; y: outline.bottomTip }
            PathLine { x: box.tipX - outline.half; y: outline.y1 }
            PathLine { x: outline.x0 + outline.corner; y: outline.y1 }
            PathArc {
                x: outline.x0
                y: outline.y1 - outline.corner
                radiusX: outline.corner
                radiusY: outline.corner
            }
            PathLine { x: outline.x0; y: outline.y0 + outline.corner }
            PathArc {
                x: outline.x0 + outline.corner
                y: outline.y0
                radiusX: outline.corner
                radiusY: outline.corner
            }
        }
    }
}
