import QtQuick
import QtQuick.Controls
import Reveziz

// A row of equally wide items that moves a page at a time, by the arrows under it, by dragging
// it or by the wheel (a notch a page, upright or sideways; past either end the wheel scrolls the
// page around it). Item 0 stands at the right; "next" brings the items further left into view.
// The row keeps margins of 32 of its own. The model is a list model or an array.
// However long the list, the row makes only the items of the pages up to the one after the
// furthest shown (`CarouselPager.madeCount`): the next page is there to turn, drag or Tab to, and
// the page of an item that takes the keyboard's focus (or holds it) comes into view, which makes
// the page after it; so Tab walks the whole row, a page at a time.
Column {
    id: carousel

    property var model
    property Component delegate
    property real itemWidth: 216
    property real itemHeight: 300
    property real spacing: 16
    property bool showArrows: true

    signal itemClicked(var record)

    // The page holding item `index` comes into view (a control in it took the keyboard's focus).
    function showItem(index: int) {
        pager.showItem(index)
    }

    readonly property alias currentPage: pager.currentPage
    readonly property alias totalPages: pager.totalPages

    objectName: "carousel"

    // The focus moved onto one of the items, or into one: its page comes into view.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        for (let at = carousel.focusedItem; at; at = at.parent) {
            if (at.parent !== strip)
                continue
            for (let i = 0; i < items.count; ++i) {
                if (items.itemAt(i) === at) {
                    pager.showItem(i)
                    return
                }
            }
            return
        }
    }

    CarouselPager {
        id: pager
        itemCount: !carousel.model ? 0 : carousel.model.count !== undefined ? carousel.model.count : carousel.model.length
        itemWidth: carousel.itemWidth
        spacing: carousel.spacing
        containerWidth: rowFrame.width
    }

    Item {
        id: rowFrame
        objectName: "carouselPages"
        width: carousel.width
        height: carousel.itemHeight + 12
        clip: true

        property real dragTranslation: 0
        property bool dragging: false
        readonly property real pageDistance: pager.pageOffset(width)
        // On screen: each page moves the row one page distance to the right, and the row
        // follows the pointer while it drags.
        readonly property real shift: pager.currentPage * pageDistance + dragTranslation

        // Beneath the items, which take no wheel: a turn the row does not take goes on to the
        // page.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => wheel.accepted = pager.wheel(wheel.angleDelta.x, wheel.angleDelta.y)
        }

        Row {
            id: strip
            anchors.left: parent.left
            anchors.leftMargin: 32
            y: 6
            spacing: carousel.spacing
            transform: Translate {
                x: rowFrame.shift
                Behavior on x {
                    enabled: !rowFrame.dragging
                    NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
                }
            }
            Repeater {
                id: items
                model: LeadingRows {
                    source: carousel.model
                    limit: pager.madeCount
                }
                delegate: carousel.delegate
                onItemAdded: (index, item) => {
                    item.width = Qt.binding(() => carousel.itemWidth)
                    const button = item as AbstractButton
                    if (button)
                        button.clicked.connect(() => carousel.itemClicked(item["record"]))
                }
            }
        }

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: true
            yAxis.enabled: false
            dragThreshold: 8
            onTranslationChanged: rowFrame.dragTranslation = drag.translation.x
            onActiveChanged: {
                if (drag.active) {
                    rowFrame.dragging = true
                    return
                }
                // The release decides the page; the row springs to it.
                const t = rowFrame.dragTranslation
                rowFrame.dragging = false
                pager.endDrag(t, t + drag.centroid.velocity.x * 0.25, rowFrame.width)
                rowFrame.dragTranslation = 0
            }
        }
    }

    Item {
        visible: carousel.showArrows && pager.totalPages >= 2
        width: carousel.width
        height: 34

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.bottom: parent.bottom
            spacing: 10
            DV_RoundArrow {
                objectName: "carouselPrevious"
                Accessible.name: "قبلی"
                symbol: "chevron.right"
                diameter: 28
                enabled: pager.canGoBack
                onClicked: pager.goBack()
            }
            DV_RoundArrow {
                objectName: "carouselNext"
                Accessible.name: "بعدی"
                symbol: "chevron.left"
                diameter: 28
                enabled: pager.canGoForward
                onClicked: pager.goForward()
            }
        }
    }
}
