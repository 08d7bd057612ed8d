import QtQuick
import Reveziz

// One of the window's overlays, loaded while `shown`: it fades in and out over 0.18 s, easing in
// and out, or comes and goes at once when the desktop asks for reduced motion. While it fades
// out it stays on screen but takes no input (its keys and focus are already given back).
// `presence` runs from 0 (gone) to 1 (shown), for a part of it that moves with the fade.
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

    active: shown || presence > 0
    enabled: shown
    opacity: presence
}
