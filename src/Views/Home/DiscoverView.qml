import QtQuick
import QtQuick.Controls
import Reveziz

// The store front: the skeleton while the first load runs, the connection placeholder when it
// failed with nothing to show, otherwise the page: the title with the top banners, the editor's
// picks, the popular applications, the middle banners, the application collections, the
// newest applications, the games band, the videos and the readings, each only when it has
// something to show.
Item {
    id: root

    objectName: "discoverView"

    readonly property real contentWidth: DiscoverLayout.contentWidth(width)
    // The main window's controller: the sections take their entries once its window has drawn
    // its first frame, and the skeleton shows until then. None: at once.
    property MainWindowController controller
    // Set once the sections have their entries; kept (a reload that fails keeps them).
    property bool sectionsFilled: false
    readonly property bool sectionsDue: page.screen === DiscoverPage.Page
                                        && (!controller || controller.firstFrameShown)
    onSectionsDueChanged: {
        if (sectionsDue)
            sectionsFilled = true
    }
    Component.onCompleted: {
        if (sectionsDue)
            sectionsFilled = true
    }
    // The first load has ended (the catalogue or the placeholder is shown).
    readonly property bool ready: page.screen === DiscoverPage.ConnectionPlaceholder
                                  || (page.screen === DiscoverPage.Page && sectionsFilled)

    function openItem(record) {
        AppState.navigateToItem(record)
    }
    function downloadItem(record) {
        AppState.requestDownload(record, undefined)
    }
    function openCollection(record) {
        AppState.navigateToCollection(record.slug)
    }

    // What the sections show: the page's lists once they are filled, none before.
    QtObject {
        id: shelf
        readonly property var topSlides: root.sectionsFilled ? page.topSlides : null
        readonly property var picks: root.sectionsFilled ? page.picks : null
        readonly property var popularApps: root.sectionsFilled ? page.popularApps : null
        readonly property var middleSlides: root.sectionsFilled ? page.middleSlides : null
        readonly property var appCollections: root.sectionsFilled ? page.appCollections : null
        readonly property var newestApps: root.sectionsFilled ? page.newestApps : null
        readonly property var posterGames: root.sectionsFilled ? page.posterGames : null
        readonly property var chartGames: root.sectionsFilled ? page.chartGames : null
        readonly property var gameCollections: root.sectionsFilled ? page.gameCollections : null
        readonly property var videos: root.sectionsFilled ? page.videos : null
        readonly property var furtherArticles: root.sectionsFilled ? page.furtherArticles : null
        readonly property var leadArticle: root.sectionsFilled ? page.leadArticle : ({})
    }

    DiscoverPage {
        id: page
        viewModel: DataStore.discover
        shown: root.visible
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: scroller
        objectName: "discoverScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: body
            width: scroller.width

            Item {
                visible: page.screen === DiscoverPage.Skeleton
                         || (page.screen === DiscoverPage.Page && !root.sectionsFilled)
                width: parent.width
                height: visible ? skeleton.height + 24 : 0
                DV_Skeleton {
                    id: skeleton
                    x: 32
                    y: 24
                    width: root.contentWidth
                }
            }
            Item {
                visible: page.screen === DiscoverPage.ConnectionPlaceholder
                width: parent.width
                height: visible ? placeholder.height + 18 : 0
                ConnectionPlaceholder {
                    id: placeholder
                    objectName: "connectionPlaceholder"
                    x: 32
                    y: 18
                    width: root.contentWidth
                    height: implicitHeight
                    onRetry: page.retry()
                }
            }
            Column {
                objectName: "discoverPage"
                visible: page.screen === DiscoverPage.Page && root.sectionsFilled
                width: parent.width
                topPadding: 24
                spacing: 44

                // 1. The title, and the top banners under it.
                Column {
                    x: 32
                    width: root.contentWidth
                    spacing: 18
                    DV_PageTitle {
                        width: parent.width
                    }
                    DV_BannerSlider {
                        objectName: "topSlider"
                        visible: page.topSlides.count > 0
                        width: parent.width
                        slides: shelf.topSlides
                        reduceMotion: AppearanceManager.reduceMotion
                    }
                }

                // 2. Editor's picks.
                DV_Section {
                    objectName: "picksSection"
                    visible: page.picks.count > 0
                    x: 32
                    width: root.contentWidth
                    title: "انتخاب سردبیر"
                    DV_FillGrid {
                        width: parent.width
                        model: shelf.picks
                        minItemWidth: 300
                        spacing: 16
                        maxRows: 1
                        delegate: DV_PickCard {}
                        onItemClicked: record => root.openItem(record)
                        onItemDownload: record => root.downloadItem(record)
                    }
                }

                // 3. Popular applications.
                DV_Section {
                    objectName: "popularSection"
                    visible: page.popularApps.count > 0
                    x: 32
                    width: root.contentWidth
                    title: "پرطرفدار‌ترین برنامه‌ها"
                    hasViewAll: true
                    onViewAll: AppState.select("apps")
                    DV_ChartGrid {
                        width: parent.width
                        model: shelf.popularApps
                        maxRows: 4
                        onTapped: record => root.openItem(record)
                        onDownload: record => root.downloadItem(record)
                    }
                }

                // 4. Middle banners.
                DV_BannerSlider {
                    objectName: "middleSlider"
                    visible: page.middleSlides.count > 0
                    x: 32
                    width: root.contentWidth
                    slides: shelf.middleSlides
                    reduceMotion: AppearanceManager.reduceMotion
                }

                // 5. Application collections: one row when they fit, else a carousel over the
                // page's full width.
                Column {
                    objectName: "appCollectionsSection"
                    readonly property bool oneRow: DiscoverLayout.appCollectionsFitOneRow(root.contentWidth,
                                                                                          page.appCollections.count)
                    visible: page.appCollections.count > 0
                    width: root.width
                    spacing: 14
                    DV_SectionHeader {
                        x: 32
                        width: root.contentWidth
                        title: "مجموعه‌های برنامه"
                    }
                    DV_FillGrid {
                        visible: parent.oneRow
                        x: 32
                        width: root.contentWidth
                        model: parent.oneRow ? shelf.appCollections : null
                        minItemWidth: 200
                        spacing: 16
                        maxRows: 1
                        delegate: DV_CollectionCard {}
                        onItemClicked: record => root.openCollection(record)
                    }
                    HCarousel {
                        visible: !parent.oneRow
                        width: root.width
                        model: parent.oneRow ? null : shelf.appCollections
                        itemWidth: 216
                        itemHeight: 300
                        spacing: 16
                        delegate: DV_CollectionCard {}
                        onItemClicked: record => root.openCollection(record)
                    }
                }

                // 6. Newest applications.
                DV_Section {
                    objectName: "newestSection"
                    visible: page.newestApps.count > 0
                    x: 32
                    width: root.contentWidth
                    title: "تازه‌ترین برنامه‌ها"
                    hasViewAll: true
                    onViewAll: AppState.select("apps")
                    DV_FillGrid {
                        width: parent.width
                        model: shelf.newestApps
                        minItemWidth: 150
                        spacing: 12
                        maxRows: 2
                        delegate: DV_AppTile {}
                        onItemClicked: record => root.openItem(record)
                    }
                }

                // 7. Games.
                DV_GamesBand {
                    visible: page.showsGamesBand
                    x: 32
                    width: root.contentWidth
                    contentWidth: DiscoverLayout.gamesBandWidth(root.contentWidth)
                    posters: shelf.posterGames
                    chart: shelf.chartGames
                    collections: shelf.gameCollections
                    onViewAll: AppState.select("games")
                    onTapped: record => root.openItem(record)
                    onDownload: record => root.downloadItem(record)
                    onOpenCollection: record => root.openCollection(record)
                }

                // 8. Videos.
                DV_Section {
                    objectName: "videosSection"
                    visible: page.videos.count > 0
                    x: 32
                    width: root.contentWidth
                    title: "ویدیو‌های آموزشی"
                    DV_FillGrid {
                        width: parent.width
                        model: shelf.videos
                        minItemWidth: 230
                        spacing: 16
                        maxRows: 1
                        delegate: DV_VideoTile {}
                    }
                }

                // 9. Readings.
                DV_Section {
                    objectName: "readingsSection"
                    visible: page.hasReadings
                    x: 32
                    width: root.contentWidth
                    title: "خواندنی‌ها"
                    DV_Reading {
                        width: parent.width
                        lead: shelf.leadArticle
                        rest: shelf.furtherArticles
                    }
                }
            }
            // The end of the page stands at least 48 below the last section.
            Item {
                width: parent.width
                height: 48
            }
        }
    }
}
