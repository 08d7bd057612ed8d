import QtQuick
import Reveziz

// One of the window's overlays, loaded while `shown`: it fades in and out over 0.18 s, easing in
// and out, or comes and goes at once when the desktop asks for reduced motion. While it fades
// out it stays on screen but takes no input (its keys and focus are already given back).
// `presence` runs from 0 (gone) to 1 (shown), for a part of it that moves with the fade.
// Shown again while it fades out, it is made anew where it stands and fades in from there: the
// item on its way out had let its keys and focus go, and what an overlay does as it comes (take
// the focus, watch the window's keys) runs as it is made.
Loader {
    id: overlay

    property bool shown: false
    property real presence: shown ? 1 : 0

    Behavior on presence {
        enabled: !AppearanceManager.reduceMotion
        NumberAnimation {
            duration: 180
            easing.type: Easing.InOutQuad
        }
    }

    // The item on its way out, from the moment the overlay is no longer shown.
    property QtObject leaving: null
    // For the moment the item on its way out is let go.
    property bool renewing: false
    onShownChanged: {
        if (!shown) {
            leaving = item
            return
        }
        const fading = leaving !== null && leaving === item
        leaving = null
        if (fading) {
            renewing = true
            renewing = false
        }
    }

    active: (shown || presence > 0) && !renewing
    enabled: shown
    opacity: presence
}
