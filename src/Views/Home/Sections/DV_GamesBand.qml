import QtQuick
import QtQuick.Controls
import Reveziz

// The games band: a near-black rounded panel with its header and "همه بازی‌ها", the ranked
// posters, the chart of the most downloaded games and the game collections. `contentWidth` is
// the width its blocks lay out in, inside its padding of 28.
Rectangle {
    id: band

    property var posters
    property var chart
    property var collections
    property real contentWidth: Math.max(width - 56, 0)

    signal viewAll
    signal tapped(var record)
    signal download(var record)
    signal openCollection(var record)

    readonly property color accent: Qt.rgba(127 / 255, 178 / 255, 1, 1)
    readonly property int posterCount: posters ? posters.count : 0
    readonly property int posterColumns: DiscoverLayout.posterColumns(band.contentWidth, band.posterCount)

    objectName: "gamesBand"
    implicitHeight: blocks.implicitHeight + 56
    radius: 24
    color: Theme.dual(0x0F1115, 0x121316)
    border.width: 1
    border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : "transparent"

    Column {
        id: blocks
        x: 28
        y: 28
        width: band.contentWidth
        spacing: 32

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, allGames.implicitHeight)
            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "gamecontroller.fill"
                    size: 20
                    color: band.accent
                }
                AppText {
                    id: titleText
                    font: AppFont.bold(26)
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    color: "white"
                    text: "بازی‌ها"
                    Accessible.role: Accessible.Heading
                }
            }
            AbstractButton {
                id: allGames
                objectName: "allGames"
                Accessible.name: "همه بازی‌ها"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: allText.implicitWidth
                implicitHeight: allText.implicitHeight
                background: null
                AppText {
                    id: allText
                    font: AppFont.bold(13)
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    color: band.accent
                    text: "همه بازی‌ها"
                }
                onClicked: band.viewAll()
            }
        }

        Column {
            visible: band.posterCount > 0
            width: parent.width
            spacing: 14
            AppText {
                font: AppFont.bold(18)
                textFormat: Text.PlainText
                color: "white"
                text: "پرطرفدار‌ترین این هفته"
                Accessible.role: Accessible.Heading
            }
            Grid {
                id: posterGrid
                width: parent.width
                columns: band.posterColumns
                columnSpacing: 14
                rowSpacing: 14
                // Only the first row shows, and only its posters are made.
                Repeater {
                    model: LeadingRows {
                        source: band.posters
                        limit: band.posterColumns
                    }
                    delegate: DV_GamePoster {}
                    onItemAdded: (index, item) => {
                        const poster = item as DV_GamePoster
                        poster.width = Qt.binding(() => Math.max(10, (posterGrid.width - (band.posterColumns - 1) * 14) / band.posterColumns))
                        poster.clicked.connect(() => band.tapped(poster.record))
                    }
                }
            }
        }

        Column {
            visible: band.chart ? band.chart.count > 0 : false
            width: parent.width
            spacing: 4
            AppText {
                font: AppFont.bold(18)
                textFormat: Text.PlainText
                color: "white"
                text: "پردانلود‌ترین بازی‌ها"
                Accessible.role: Accessible.Heading
            }
            DV_ChartGrid {
                width: parent.width
                model: band.chart
                maxRows: 3
                banded: true
                onTapped: record => band.tapped(record)
                onDownload: record => band.download(record)
            }
        }

        Column {
            visible: band.collections ? band.collections.count > 0 : false
            width: parent.width
            spacing: 14
            AppText {
                font: AppFont.bold(18)
                textFormat: Text.PlainText
                color: "white"
                text: "مجموعه‌های بازی"
                Accessible.role: Accessible.Heading
            }
            DV_FillGrid {
                width: parent.width
                model: band.collections
                minItemWidth: 320
                spacing: 14
                maxRows: 1
                delegate: DV_CollectionRow {}
                onItemClicked: record => band.openCollection(record)
            }
        }
    }
}
