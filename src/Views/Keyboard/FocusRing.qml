import QtQuick
import QtQuick.Controls
import Reveziz

// The keyboard's focus ring over a whole window: a rounded outline in the theme's primary colour
// around the focused control, shown only while the keyboard put the focus there (never after a
// click). The focused control is scrolled into view first. Place one in each window.
Item {
    id: ring

    readonly property KeyboardFocus tracker: tracker
    // Above the window's popups; off where the ring's item stands in a window only later (the
    // tray panel), so that it stays where it is declared, above its siblings.
    property bool aboveOverlay: true

    Binding on parent {
        when: ring.aboveOverlay
        value: ring.Overlay.overlay
    }
    // Taking no input.
    anchors.fill: parent
    z: 10000
    enabled: false
    Accessible.ignored: true

    KeyboardFocus {
        id: tracker
        window: ring.Window.window
        ringParent: ring
    }

    // The ring is cut at the edges of the scrolling views around the control: a control scrolled
    // under the page's edge is not ringed over what stands above the page.
    Item {
        id: ringArea
        objectName: "focusRingArea"
        visible: tracker.ringVisible
        x: tracker.clipRect.x
        y: tracker.clipRect.y
        width: tracker.clipRect.width
        height: tracker.clipRect.height
        clip: true

        Rectangle {
            objectName: "focusRing"
            x: tracker.ringRect.x - 3 - ringArea.x
            y: tracker.ringRect.y - 3 - ringArea.y
            width: tracker.ringRect.width + 6
            height: tracker.ringRect.height + 6
            radius: tracker.ringRadius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            antialiasing: true
        }
    }
}
