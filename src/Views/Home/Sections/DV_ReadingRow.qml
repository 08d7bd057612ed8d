import QtQuick
import QtQuick.Controls
import Reveziz

// A further reading: the thumbnail, the kind and date, and the title, over a hairline.
AbstractButton {
    id: row
    Accessible.name: record.title ?? ""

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
            color: Theme.border
        }
    }

    RemoteImage {
        id: thumb
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 112
        height: 63
        radius: 10
        url: row.record.logo || ""
        placeholderColor: Theme.surfaceElevated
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
        AppText {
            font: AppFont.bold(14)
            color: Theme.foreground
            textFormat: Text.PlainText
            width: parent.width
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize * 1.6 + 3
            text: row.record.title
        }
    }
}
