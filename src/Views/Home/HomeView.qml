import QtQuick
import QtQuick.Controls
import Reveziz

// A home page for one content type: the title, the hero slider, the newest items of the type
// as cards (placeholders while the first load runs, an empty state when there are none), and a
// line under them when the load failed. It loads each time it comes on screen.
Item {
    id: home

    // "games", or any other content type for the applications.
    property string kind: "apps"

    readonly property bool games: kind === "games"
    readonly property var items: games ? homeModel.games : homeModel.apps

    objectName: "homeView"

    HomeViewModel {
        id: homeModel
    }

    onVisibleChanged: visible ? homeModel.load() : homeModel.cancel()
    Component.onCompleted: if (visible) homeModel.load()
    Component.onDestruction: homeModel.cancel()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 60
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 32
            y: 18
            width: Math.max(scroller.width - 64, 0)
            spacing: 28

            AppText {
                font: AppFont.bold(28)
                color: Theme.foreground
                textFormat: Text.PlainText
                topPadding: 8
                text: home.games ? "بازی‌ها" : "برنامه‌ها"
                Accessible.role: Accessible.Heading
            }

            HeroSliderView {
                visible: homeModel.slides.count > 0
                width: parent.width
                slides: homeModel.slides
            }

            Column {
                width: parent.width
                spacing: 14

                AppText {
                    font: AppFont.bold(18)
                    color: Theme.foreground
                    textFormat: Text.PlainText
                    text: home.games ? "بازی‌های جدید" : "برنامه‌های جدید"
                    Accessible.role: Accessible.Heading
                }

                Grid {
                    objectName: "placeholderGrid"
                    visible: homeModel.isLoading && home.items.count === 0
                    width: parent.width
                    columns: 3
                    columnSpacing: 14
                    rowSpacing: 8
                    Repeater {
                        model: 6
                        delegate: Rectangle {
                            height: 80
                            radius: 10
                            color: Qt.rgba(1, 1, 1, 0.04)
                            border.width: 1
                            border.color: Theme.border
                        }
                        onItemAdded: (index, item) => item.width = Qt.binding(() => (column.width - 28) / 3)
                    }
                }

                Column {
                    objectName: "emptyState"
                    visible: !homeModel.isLoading && home.items.count === 0
                    width: parent.width
                    topPadding: 80
                    bottomPadding: 80
                    spacing: 8
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "sparkles"
                        size: 32
                        color: Theme.mutedForeground
                    }
                    AppText {
                        font: AppFont.medium(13)
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.mutedForeground
                        text: "به زودی محتوای جدید اضافه می‌شود"
                    }
                }

                Grid {
                    objectName: "cardGrid"
                    visible: home.items.count > 0
                    width: parent.width
                    columns: 3
                    columnSpacing: 14
                    rowSpacing: 8
                    Repeater {
                        model: home.items
                        delegate: AppCard {
                            id: card
                            required property var record
                            objectName: "homeCard"
                            item: ({
                                    title: card.record.title,
                                    logo: card.record.logo || "",
                                    category: card.record.category ? card.record.category.name : "",
                                    sizeLabel: card.record.sizeLabel || ""
                                })
                            onClicked: AppState.navigateToItem(card.record)
                            onDownload: AppState.requestDownload(card.record, undefined)
                        }
                        onItemAdded: (index, item) => {
                            (item as AppCard).width = Qt.binding(() => (column.width - 28) / 3)
                        }
                    }
                }
            }

            Row {
                objectName: "errorLine"
                visible: homeModel.error.length > 0
                topPadding: 16
                bottomPadding: 16
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "wifi.exclamationmark"
                    size: 14
                    color: Theme.warning
                }
                AppText {
                    font: AppFont.regular(12)
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.mutedForeground
                    text: homeModel.error
                }
            }

            Item {
                width: 1
                height: 20
            }
        }
    }
}
