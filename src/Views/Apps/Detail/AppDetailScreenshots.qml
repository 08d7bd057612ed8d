pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// The titled row of screenshot thumbnails (400 × 250 each), a paged carousel; a tap opens the
// viewer.
ColumnLayout {
    id: root
    property var screenshots: []
    property int inset: 32
    signal opened(int index)
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: root.inset
        Layout.rightMargin: root.inset
        AppText {
            text: "پیش‌نمایش"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.bold(20)
            Accessible.role: Accessible.Heading
            Accessible.name: text
            color: Theme.foreground
        }
        Item {
            Layout.fillWidth: true
        }
    }

    // Paged, with arrows under the row; dragged, or turned by the wheel a page a notch.
    HCarousel {
        id: thumbnails
        objectName: "screenshotRow"
        Layout.fillWidth: true
        model: root.screenshots
        itemWidth: 400
        itemHeight: 250
        spacing: 16
        showArrows: true
        delegate: Item {
            id: thumb
            required property string modelData
            required property int index
            objectName: "screenshotThumb_" + index
            width: 400
            height: 250
            RemoteImage {
                anchors.fill: parent
                url: thumb.modelData
                placeholderColor: Theme.surfaceElevated
                radius: 10
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.color: Theme.border
                border.width: 0.5
            }
            // The keyboard reaches it and presses it as a button; its page comes into view.
            activeFocusOnTab: true
            onActiveFocusChanged: if (activeFocus) thumbnails.showItem(thumb.index)
            Accessible.role: Accessible.Button
            Accessible.name: "تصویر " + (thumb.index + 1).toLocaleString(Qt.locale("fa_IR"), "f", 0)
            Accessible.onPressAction: root.opened(thumb.index)
            Keys.onSpacePressed: root.opened(thumb.index)
            Keys.onReturnPressed: root.opened(thumb.index)
            Keys.onEnterPressed: root.opened(thumb.index)
            TapHandler {
                onTapped: root.opened(thumb.index)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
