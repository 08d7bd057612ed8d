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

    NumberAnimation on phase {
        from: -1.5
        to: 1.5
        duration: 1400
        loops: Animation.Infinite
        running: block.onScreen
    }
}
