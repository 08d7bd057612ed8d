import QtQuick
import QtQuick.Controls
import Reveziz

// A horizontal strip laid out right to left that starts at its right end and scrolls when the
// user drags with the mouse (more than 5 points sideways); the release that ends a drag does not
// reach the content as a click. A sideways wheel or touchpad swipe scrolls it too; an upright
// wheel turn passes on to the page around it. No scroll bars.
Flickable {
    id: strip

    default property alias content: row.data
    property alias spacing: row.spacing
    property bool positioned: false

    contentWidth: row.implicitWidth
    contentHeight: height
    implicitHeight: row.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: false
    clip: true
    ScrollBar.horizontal: ScrollBar {
        policy: ScrollBar.AlwaysOff
    }

    function positionAtRightIfNeeded() {
        if (strip.positioned)
            return;
        const x = drag.rightEnd(strip.contentWidth, strip.width);
        if (x > 0) {
            strip.contentX = x;
            strip.positioned = true;
        }
    }
    onContentWidthChanged: positionLater.restart()
    onWidthChanged: positionLater.restart()

    // After the layout of this turn.
    Timer {
        id: positionLater
        interval: 0
        onTriggered: strip.positionAtRightIfNeeded()
    }

    DragScrollLogic {
        id: drag
    }

    Row {
        id: row
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        height: strip.height
    }

    WheelHandler {
        target: null
        orientation: Qt.Horizontal
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: event => {
            const x = drag.wheel(strip.contentX, event.pixelDelta.x, event.angleDelta.x,
                                            strip.contentWidth, strip.width)
            if (isNaN(x)) {
                event.accepted = false
                return
            }
            strip.contentX = x
        }
    }

    // A mouse drag of more than 5 points sideways moves the strip; it takes the pointer from the
    // content, so the release that ends it is no click.
    DragHandler {
        id: dragHandler
        target: null
        acceptedDevices: PointerDevice.Mouse
        acceptedButtons: Qt.LeftButton
        yAxis.enabled: false
        dragThreshold: 5
        cursorShape: Qt.ClosedHandCursor
        onActiveChanged: {
            if (active)
                drag.press(centroid.scenePressPosition.x, strip.contentX);
            else
                drag.release();
        }
        onCentroidChanged: {
            if (!active)
                return;
            const x = drag.move(centroid.scenePosition.x, strip.contentWidth, strip.width);
            if (!isNaN(x))
                strip.contentX = x;
        }
    }
}
