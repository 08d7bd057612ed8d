import QtQuick
import QtQuick.Controls
import Reveziz

// A game collection on the games band: a small cover, the title and description, and the
// number of games; the row brightens at once under the pointer.
AbstractButton {
    id: row

    required property var record

    objectName: "collectionRow"
    hoverEnabled: true
    implicitHeight: Math.max(72, texts.implicitHeight) + 24
    Accessible.name: "مجموعه: " + row.record.title

    background: Rectangle {
        radius: 18
        color: Qt.rgba(1, 1, 1, row.hovered ? 0.09 : 0.05)
    }

    Item {
        anchors.fill: parent
        RemoteImage {
            id: cover
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            height: 72
            radius: 14
            url: row.record.coverImage || ""
            placeholderColor: Theme.surfaceElevated
        }
        Column {
            id: texts
            anchors.left: cover.right
            anchors.leftMargin: 14
            anchors.right: pill.left
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            AppText {
                font: AppFont.bold(15)
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                color: "white"
                text: row.record.title
            }
            AppText {
                font: AppFont.regular(12)
                textFormat: Text.PlainText
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Qt.rgba(1, 1, 1, 0.7)
                text: row.record.shortDescription === undefined || row.record.shortDescription === null
                      ? "مجموعه بازی" : row.record.shortDescription
            }
        }
        Rectangle {
            id: pill
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 20
            height: countText.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.1)
            AppText {
                id: countText
                font: AppFont.bold(12)
                textFormat: Text.PlainText
                anchors.centerIn: parent
                color: Qt.rgba(1, 1, 1, 0.8)
                text: DiscoverLayout.gameCount(row.record.appCount)
            }
        }
    }
}
