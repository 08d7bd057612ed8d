import QtQuick
import Reveziz

// The kind pill ("خبر" or "مقاله") and the Persian date of a reading.
Row {
    id: meta

    property var article: ({})

    readonly property bool news: DiscoverLayout.isNews(meta.article.postType)

    spacing: 8

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: kind.implicitWidth + 14
        height: kind.implicitHeight + 2
        radius: 6
        color: meta.news ? Qt.rgba(181 / 255, 71 / 255, 8 / 255, 1) : Theme.primary
        AppText {
            id: kind
            font: AppFont.bold(11)
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: "white"
            text: meta.news ? "خبر" : "مقاله"
        }
    }
    AppText {
        font: AppFont.regular(11)
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.mutedForeground
        text: DiscoverLayout.longDate(meta.article.createdAt)
    }
}
