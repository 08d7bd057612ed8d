import QtQuick
import Reveziz

// The page title "ویترین" at the right and today's day line at the left, on one baseline.
Item {
    id: title

    implicitHeight: heading.implicitHeight

    AppText {
        id: heading
        font: AppFont.bold(34)
        Accessible.role: Accessible.Heading
        Accessible.name: text
        color: Theme.foreground
        textFormat: Text.PlainText
        anchors.left: parent.left
        text: "ویترین"
    }
    AppText {
        font: AppFont.bold(13)
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.baseline: heading.baseline
        color: Theme.mutedForeground
        text: DiscoverLayout.dayLine()
    }
}
