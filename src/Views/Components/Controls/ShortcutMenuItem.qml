import QtQuick
import QtQuick.Controls
import Reveziz

// A menu entry that shows its action's shortcut at the far end of the row, as desktop menus do.
MenuItem {
    id: entry

    readonly property string shortcutText: entry.action ? ShortcutText.of(entry.action.shortcut) : ""
    // Room for the tick of a checkable entry and for the arrow of a submenu.
    readonly property real arrowPadding: entry.subMenu && entry.arrow ? entry.arrow.width + entry.spacing : 0
    readonly property real indicatorPadding: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0

    TextMetrics {
        id: titleMetrics
        font: entry.font
        text: entry.text
    }
    TextMetrics {
        id: keysMetrics
        font: entry.font
        text: entry.shortcutText
    }

    contentItem: Item {
        implicitWidth: titleMetrics.advanceWidth + (entry.shortcutText.length > 0 ? keysMetrics.advanceWidth + 28 : 0)
                       + entry.indicatorPadding + entry.arrowPadding
        implicitHeight: titleMetrics.height

        AppText {
            anchors.left: parent.left
            anchors.leftMargin: entry.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.palette.windowText
            opacity: entry.enabled ? 1 : 0.5
        }
        AppText {
            objectName: "shortcutText"
            visible: text.length > 0
            anchors.right: parent.right
            anchors.rightMargin: entry.arrowPadding
            anchors.verticalCenter: parent.verticalCenter
            text: entry.shortcutText
            textFormat: Text.PlainText
            font: entry.font
            color: entry.palette.windowText
            opacity: entry.enabled ? 0.6 : 0.3
        }
    }
}
