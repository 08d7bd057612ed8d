import QtQuick
import QtQuick.Controls
import Reveziz

// The readings: the lead article large on the right half, up to four more as rows on the left
// half; each opens its page on the website in the browser.
Item {
    id: reading

    property var lead: ({})
    property var rest

    implicitHeight: Math.max(leadCard.implicitHeight, list.implicitHeight)

    function show(article) {
        DiscoverLayout.openArticle(article.postType, article.slug)
    }

    AbstractButton {
        id: leadCard
        objectName: "leadReading"
        Accessible.name: reading.lead.title || ""
        anchors.left: parent.left
        anchors.top: parent.top
        width: (reading.width - 24) / 2
        implicitHeight: leadColumn.implicitHeight
        background: null
        onClicked: reading.show(reading.lead)

        Item {
            anchors.fill: parent
            Column {
                id: leadColumn
                width: parent.width
                spacing: 12
                RemoteImage {
                    width: parent.width
                    height: width * 9 / 16
                    radius: 16
                    url: reading.lead.logo || ""
                    placeholderColor: Theme.surfaceElevated
                }
                DV_ArticleMeta {
                    article: reading.lead
                }
                AppText {
                    font: AppFont.bold(20)
                    color: Theme.foreground
                    textFormat: Text.PlainText
                    width: parent.width
                    maximumLineCount: 3
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.6 + 4
                    text: reading.lead.title || ""
                }
            }
        }
    }

    Column {
        id: list
        anchors.right: parent.right
        anchors.top: parent.top
        width: (reading.width - 24) / 2

        Repeater {
            model: reading.rest
            delegate: DV_ReadingRow {}
            onItemAdded: (index, item) => {
                const row = item as DV_ReadingRow
                row.width = Qt.binding(() => list.width)
                row.clicked.connect(() => reading.show(row.record))
            }
        }
    }
}
