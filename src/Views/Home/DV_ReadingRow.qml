import QtQuick
import QtQuick.Controls
import Reveziz

// A further reading: the thumbnail, the kind and date, and the title, over a hairline.
AbstractButton {
    id: row

    required property var record

    objectName: "readingRow"
    implicitHeight: Math.max(63, rowTexts.implicitHeight) + 24

    background: Rectangle {
        color: "transparent"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: "#e0e0e3" /* Theme.border */
        }
    }

    DV_Picture {
        id: thumb
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 112
        height: 63
        radius: 10
        url: row.record.logo || ""
        placeholderColor: "#ededf0" /* Theme.surfaceElevated */
    }
    Column {
        id: rowTexts
        anchors.left: thumb.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        DV_ArticleMeta {
            article: row.record
        }
        DV_Text {
            width: parent.width
            size: 14
            weight: Font.Bold
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.6 + 3
            text: row.record.title
        }
    }
}
