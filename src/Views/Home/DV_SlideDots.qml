pragma ComponentBehavior: Bound

import QtQuick
import Reveziz

// A slider's page dots in a row from the leading edge, 6 apart: the current slide's wide and
// dark, and while the slides change, the one coming in growing as the one replaced gives way.
// Each dot is placed by a binding on the one before it rather than by a positioner: a
// positioner lays the row out again in the frame's polish, after the widths changed, and so asks
// for a second frame at each step of a change.
Item {
    id: dots

    property int count: 0
    // The slider's current slide, the one it replaces while the slides change (-1: none) and
    // how far the change has come (1: done).
    property int currentIndex: 0
    property int replacedIndex: -1
    property real progress: 1
    property string dotName: "slideDot"
    property real dotHeight: 7
    property real currentWidth: 24
    property real otherOpacity: 0.35
    readonly property real spacing: 6

    // A click on the dot at `index`.
    signal selected(int index)

    implicitWidth: {
        let width = 0
        for (let i = 0; i < repeater.count; ++i) {
            const dot = repeater.itemAt(i)
            if (dot)
                width += (i > 0 ? dots.spacing : 0) + dot.width
        }
        return width
    }
    implicitHeight: dots.dotHeight

    Repeater {
        id: repeater
        model: dots.count
        delegate: DV_SlideDot {}
        onItemAdded: (index, item) => {
            const dot = item as DV_SlideDot
            const before = index > 0 ? repeater.itemAt(index - 1) as DV_SlideDot : null
            dot.objectName = dots.dotName
            dot.dotHeight = dots.dotHeight
            dot.currentWidth = dots.currentWidth
            dot.otherOpacity = dots.otherOpacity
            dot.x = Qt.binding(() => {
                const mirrored = dots.LayoutMirroring.enabled
                if (!before)
                    return mirrored ? dots.width - dot.width : 0
                return mirrored ? before.x - dots.spacing - dot.width : before.x + before.width + dots.spacing
            })
            dot.current = Qt.binding(() => index === dots.currentIndex)
            dot.replaced = Qt.binding(() => index === dots.replacedIndex)
            dot.progress = Qt.binding(() => dots.progress)
            dot.clicked.connect(() => dots.selected(index))
        }
    }
}
