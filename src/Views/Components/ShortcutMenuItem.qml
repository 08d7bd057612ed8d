import QtQuick
import QtQuick.Controls
import Reveziz

// A menu entry that shows its action's shortcut at the far end of the row, as desktop menus do.
MenuItem {
    id: entry

    readonly property string shortcutText: entry.action ? ShortcutText.of(entry.action.shortcut) : ""

    contentItem: Item {
        readonly property real arrowPadding: entry.subMenu && entry.arrow ? entry.arrow.width + entry.spacing : 0
        readonly property real indicatorPadding: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0
        implicitWidth: title.implicitWidth + (keys.visible ? keys.implicitWidth + 28 : 0) + indicatorPadding + arrowPadding
        implicitHeight: Math.max(title.implicitHeight, keys.implicitHeight)

        Text {
            id: title
            anchors.left: parent.left
            anchors.leftMargin: parent.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.palette.windowText
            opacity: entry.enabled ? 1 : 0.5
        }
        Text {
            id: keys
            objectName: "shortcutText"
            visible: text.length > 0
            anchors.right: parent.right
            anchors.rightMargin: parent.arrowPadding
            anchors.verticalCenter: parent.verticalCenter
            text: entry.shortcutText
            textFormat: Text.PlainText
            font: entry.font
            color: entry.palette.windowText
            opacity: entry.enabled ? 0.6 : 0.3
        }
    }
}
