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
        color: meta.news ? Qt.rgba(181 / 255, 71 / 255, 8 / 255, 1) : "#0a60ff" /* Theme.primary */
        DV_Text {
            id: kind
            anchors.centerIn: parent
            size: 11
            weight: Font.Bold
            color: "white"
            text: meta.news ? "خبر" : "مقاله"
        }
    }
    DV_Text {
        anchors.verticalCenter: parent.verticalCenter
        size: 11
        color: "#6e6e73" /* Theme.mutedForeground */
        text: DiscoverLayout.longDate(meta.article.createdAt)
    }
}
