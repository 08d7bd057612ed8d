pragma ComponentBehavior: Bound

import QtQuick
import Reveziz

// A slider's page dots in a row from the leading edge, 6 apart, one for each of the first `count`
// slides of `slideRotation`: the current slide's wide and dark, and while the slides change, the one
// coming in growing as the one replaced gives way (the row keeps its width). A click on a dot
// shows its slide.
//
// Each dot reads the rotation in one binding, never through copies of its properties that update
// one after another: a change of slide would otherwise pass through a wrong width and make the
// dots drawn again for nothing. And each dot is placed by a binding on the one before it rather
// than by a positioner: a positioner lays the row out again in the frame's polish, after the
// widths changed, and so asks for a second frame at each step of a change.
Item {
    id: dots

    property SlideRotation slideRotation: null
    property int count: 0
    property string dotName: "slideDot"
    property real dotHeight: 7
    property real currentWidth: 24
    property real otherOpacity: 0.35
    readonly property real spacing: 6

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
        model: dots.slideRotation ? dots.count : 0
        delegate: DV_SlideDot {}
        onItemAdded: (index, item) => {
            const dot = item as DV_SlideDot
            const before = index > 0 ? repeater.itemAt(index - 1) as DV_SlideDot : null
            const rotation = dots.slideRotation
            dot.objectName = dots.dotName
            dot.dotHeight = dots.dotHeight
            dot.currentWidth = dots.currentWidth
            dot.otherOpacity = dots.otherOpacity
            dot.wide = Qt.binding(() => index === rotation.index ? rotation.transition
                                      : index === rotation.previousIndex ? 1 - rotation.transition : 0)
            dot.x = Qt.binding(() => {
                const mirrored = dots.LayoutMirroring.enabled
                if (!before)
                    return mirrored ? dots.width - dot.width : 0
                return mirrored ? before.x - dots.spacing - dot.width : before.x + before.width + dots.spacing
            })
            dot.clicked.connect(() => rotation.select(index))
        }
    }
}
