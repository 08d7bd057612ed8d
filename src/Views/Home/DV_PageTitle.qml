import QtQuick
import Reveziz

// The page title "ویترین" at the right and today's day line at the left, on one baseline.
Item {
    id: title

    implicitHeight: heading.implicitHeight

    DV_Text {
        id: heading
        anchors.left: parent.left
        size: 34
        weight: Font.Bold
        text: "ویترین"
    }
    DV_Text {
        anchors.right: parent.right
        anchors.baseline: heading.baseline
        size: 13
        weight: Font.Bold
        color: "#6e6e73" /* Theme.mutedForeground */
        text: DiscoverLayout.dayLine()
    }
}
