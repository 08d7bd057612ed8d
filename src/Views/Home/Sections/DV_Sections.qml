import QtQuick
import Reveziz

// The store front's sections, each only when it has something to show: the title with the top
// banners, the editor's picks, the popular applications, the middle banners, the application
// collections, the newest applications, the games band, the videos and the readings.
//
// The title, the top banners and the picks (what the window shows first) are made with the page;
// the sections under them once `restWanted` is set, after the page is made: made a slice at a
// time where `gradual`, while the top of the page is already shown, or else at once.
Column {
    id: sections
    objectName: "discoverPage"

    // The page's lists; none (nothing to show) until it is given.
    property DiscoverPage discover: null
    // The sections under the picks are made a slice at a time (in the window).
    property bool gradual: false
    // The sections under the picks are asked for; kept once set.
    property bool restWanted: false
    // All the sections are made.
    readonly property bool complete: restLoader.status === Loader.Ready
    // The width of the page's column, inside its margins.
    readonly property real contentWidth: DiscoverLayout.contentWidth(width)

    function openItem(record) {
        AppState.navigateToItem(record)
    }
    function downloadItem(record) {
        AppState.requestDownload(record, undefined)
    }
    function openCollection(record) {
        AppState.navigateToCollection(record.slug)
    }

    topPadding: 24
    spacing: 44

    // The notice said in the place of a part that did not come, made only once a part is missing
    // there (a store front that came whole makes none), then kept, so that it tells the section's
    // arrival. The section, once it came with the focus on the notice's retry, takes the focus on its
    // heading (`focusGoesTo`, see FrameFocus), where a Return meant for the retry opens nothing: the
    // page stays where it is.
    component MissingPart: Loader {
        id: slot
        property DiscoverPage discover: null
        property string place
        property Item focusGoesTo: null
        readonly property bool missingHere: !!slot.discover && slot.discover.missingPlace === slot.place
        property bool wanted: false
        onMissingHereChanged: if (slot.missingHere) slot.wanted = true
        active: slot.wanted || slot.missingHere
        visible: slot.missingHere
        // The loader gives its width to the notice; the page and the place are bound from here (a
        // component's own scope does not see the loader's id).
        sourceComponent: Component {
            DV_MissingPart {}
        }
        Binding {
            target: slot.item
            property: "discover"
            value: slot.discover
        }
        Binding {
            target: slot.item
            property: "place"
            value: slot.place
        }
    }

    // 1. The title, and the top banners under it.
    Column {
        x: 32
        width: sections.contentWidth
        spacing: 18
        DV_PageTitle {
            width: parent.width
        }
        DV_BannerSlider {
            id: topSlider
            objectName: "topSlider"
            visible: (sections.discover?.topSlides.count ?? 0) > 0
            width: parent.width
            slides: sections.discover?.topSlides ?? null
            reduceMotion: AppearanceManager.reduceMotion
        }
        // The banners did not come: said in their place.
        MissingPart {
            width: parent.width
            discover: sections.discover
            place: "banners"
            focusGoesTo: topSlider
        }
    }

    // The catalogue's lists did not come: said where they begin.
    MissingPart {
        x: 32
        width: sections.contentWidth
        discover: sections.discover
        place: "catalogue"
        focusGoesTo: picksSection
    }

    // 2. Editor's picks.
    DV_Section {
        id: picksSection
        objectName: "picksSection"
        visible: (sections.discover?.picks.count ?? 0) > 0
        x: 32
        width: sections.contentWidth
        title: "انتخاب سردبیر"
        DV_FillGrid {
            width: parent.width
            model: sections.discover?.picks ?? null
            minItemWidth: 300
            spacing: 16
            maxRows: 1
            delegate: DV_PickCard {}
            onItemClicked: record => sections.openItem(record)
            onItemDownload: record => sections.downloadItem(record)
        }
    }

    // 3.–9., once asked for: a column of their own whose height is theirs alone, left out of the
    // page's spacing while it holds nothing to show.
    Loader {
        id: restLoader
        objectName: "discoverRest"
        visible: (item?.height ?? 0) > 0
        width: sections.width
        asynchronous: sections.gradual
        active: sections.restWanted
        sourceComponent: Column {
            id: lower
            // The page's column this one is loaded into (through the loader).
            readonly property var page: parent ? parent.parent : null
            width: lower.page.width
            spacing: 44

            // 3. Popular applications.
            DV_Section {
                objectName: "popularSection"
                visible: (lower.page.discover?.popularApps.count ?? 0) > 0
                x: 32
                width: lower.page.contentWidth
                title: "پرطرفدار‌ترین برنامه‌ها"
                hasViewAll: true
                onViewAll: AppState.select("apps")
                DV_ChartGrid {
                    width: parent.width
                    model: lower.page.discover?.popularApps ?? null
                    maxRows: 4
                    onTapped: record => lower.page.openItem(record)
                    onDownload: record => lower.page.downloadItem(record)
                }
            }

            // 4. Middle banners.
            DV_BannerSlider {
                objectName: "middleSlider"
                visible: (lower.page.discover?.middleSlides.count ?? 0) > 0
                x: 32
                width: lower.page.contentWidth
                slides: lower.page.discover?.middleSlides ?? null
                reduceMotion: AppearanceManager.reduceMotion
            }

            // The collections did not come: said in their place.
            MissingPart {
                x: 32
                width: lower.page.contentWidth
                discover: lower.page.discover
                place: "collections"
                focusGoesTo: appCollections
            }

            // 5. Application collections: one row when they fit, else a carousel over the
            // page's full width.
            Column {
                id: appCollections
                objectName: "appCollectionsSection"
                readonly property bool oneRow: DiscoverLayout.appCollectionsFitOneRow(lower.page.contentWidth,
                                                                                      (lower.page.discover?.appCollections.count ?? 0))
                visible: (lower.page.discover?.appCollections.count ?? 0) > 0
                width: lower.page.width
                spacing: 14
                DV_SectionHeader {
                    x: 32
                    width: lower.page.contentWidth
                    title: "مجموعه‌های برنامه"
                }
                DV_FillGrid {
                    visible: parent.oneRow
                    x: 32
                    width: lower.page.contentWidth
                    model: parent.oneRow ? lower.page.discover?.appCollections ?? null : null
                    minItemWidth: 200
                    spacing: 16
                    maxRows: 1
                    delegate: DV_CollectionCard {}
                    onItemClicked: record => lower.page.openCollection(record)
                }
                HCarousel {
                    visible: !parent.oneRow
                    width: lower.page.width
                    model: parent.oneRow ? null : lower.page.discover?.appCollections ?? null
                    itemWidth: 216
                    itemHeight: 300
                    spacing: 16
                    delegate: DV_CollectionCard {}
                    onItemClicked: record => lower.page.openCollection(record)
                }
            }

            // 6. Newest applications.
            DV_Section {
                objectName: "newestSection"
                visible: (lower.page.discover?.newestApps.count ?? 0) > 0
                x: 32
                width: lower.page.contentWidth
                title: "تازه‌ترین برنامه‌ها"
                hasViewAll: true
                onViewAll: AppState.select("apps")
                DV_FillGrid {
                    width: parent.width
                    model: lower.page.discover?.newestApps ?? null
                    minItemWidth: 150
                    spacing: 12
                    maxRows: 2
                    delegate: DV_AppTile {}
                    onItemClicked: record => lower.page.openItem(record)
                }
            }

            // 7. Games.
            DV_GamesBand {
                visible: lower.page.discover?.showsGamesBand ?? false
                x: 32
                width: lower.page.contentWidth
                contentWidth: DiscoverLayout.gamesBandWidth(lower.page.contentWidth)
                posters: lower.page.discover?.posterGames ?? null
                chart: lower.page.discover?.chartGames ?? null
                collections: lower.page.discover?.gameCollections ?? null
                onViewAll: AppState.select("games")
                onTapped: record => lower.page.openItem(record)
                onDownload: record => lower.page.downloadItem(record)
                onOpenCollection: record => lower.page.openCollection(record)
            }

            // 8. Videos.
            DV_Section {
                objectName: "videosSection"
                visible: (lower.page.discover?.videos.count ?? 0) > 0
                x: 32
                width: lower.page.contentWidth
                title: "ویدیو‌های آموزشی"
                DV_FillGrid {
                    width: parent.width
                    model: lower.page.discover?.videos ?? null
                    minItemWidth: 230
                    spacing: 16
                    maxRows: 1
                    delegate: DV_VideoTile {}
                }
            }

            // 9. Readings.
            DV_Section {
                objectName: "readingsSection"
                visible: lower.page.discover?.hasReadings ?? false
                x: 32
                width: lower.page.contentWidth
                title: "خواندنی‌ها"
                DV_Reading {
                    width: parent.width
                    lead: lower.page.discover?.leadArticle ?? ({})
                    rest: lower.page.discover?.furtherArticles ?? null
                }
            }
        }
    }
}
