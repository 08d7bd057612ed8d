import QtQuick
import Reveziz

// One grey rounded placeholder block with the sweeping band, while data loads.
Shimmer {
    id: block

    property real blockHeight: 80
    property real cornerRadius: 10
    readonly property bool onScreen: OnScreen.shown

    implicitHeight: blockHeight
    height: blockHeight
    radius: cornerRadius

    phase: motion.phase
    sweeping: motion.sweeping

    ShimmerMotion {
        id: motion
        active: block.onScreen
        reduceMotion: AppearanceManager.reduceMotion
    }
}
