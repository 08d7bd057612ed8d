pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The titled row of screenshot thumbnails; a tap opens the viewer.
ColumnLayout {
    id: root
    property var screenshots: []
    property int inset: 32
    signal opened(int index)
    CatalogueColors { id: colors }
    spacing: 16

    Text {
        Layout.leftMargin: root.inset
        Layout.rightMargin: root.inset
        text: "پیش‌نمایش"
        textFormat: Text.PlainText
        font.family: "Vazirmatn"
        font.bold: true
        font.pixelSize: 20
        color: colors.foreground
    }

    ListView {
        id: thumbnails
        objectName: "screenshotRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 250
        orientation: ListView.Horizontal
        spacing: 16
        leftMargin: root.inset
        rightMargin: root.inset
        clip: true
        model: root.screenshots
        delegate: CatalogueImage {
            id: thumb
            required property string modelData
            required property int index
            width: 400
            height: 250
            url: modelData
            placeholderColor: colors.surfaceElevated
            radius: 10
            border.color: colors.border
            border.width: 0.5
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.opened(thumb.index)
            }
        }
    }
}
