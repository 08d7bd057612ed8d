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
    // The main window's controller: the sections are made once its window has drawn its first
    // frame, a slice at a time between frames, and the skeleton shows until the top of the page
    // (the title, the top banners and the picks) is there; the sections under it follow, also a
    // slice at a time, while it is shown. None: all at once, in one step.
    property MainWindowController controller
    // Set once the sections are asked for; kept (a reload that fails keeps them).
    property bool sectionsMade: false
    // The top of the page is made (and shown in place of the skeleton).
    readonly property bool sectionsReady: sections.status === Loader.Ready
    // Every section is made.
    readonly property bool sectionsComplete: sectionsReady && (sections.item as DV_Sections)?.complete === true
    // The sections under the top are asked for once the top is made, so that the top's slices
    // come first; in the window, once the pictures in its view are in as well (their making would
    // hold those up), unless the view reaches below the top once it is drawn, or a picture is slow
    // to come.
    readonly property bool restDue: sectionsReady
                                    && (!controller || topPictures.settled
                                        || (topPictures.drawn
                                            && sections.y + sections.height < scroller.contentY + scroller.height))
    onRestDueChanged: {
        const made = sections.item as DV_Sections
        if (restDue && made)
            made.restWanted = true
    }
    // How long a picture in view may hold up the sections under the top.
    property alias topPicturesWaitMs: topPictures.limitMs
    readonly property bool sectionsDue: page.screen === DiscoverPage.Page
                                        && (!controller || controller.firstFrameShown)
    onSectionsDueChanged: {
        if (sectionsDue)
            sectionsMade = true
    }
    Component.onCompleted: {
        if (sectionsDue)
            sectionsMade = true
    }
    onSectionsMadeChanged: {
        if (sectionsMade && !sections.item)
            sections.setSource("Sections/DV_Sections.qml", { discover: page, gradual: sections.asynchronous })
    }
    // The first load has ended: the placeholder is shown, or the page with all its sections.
    readonly property bool ready: page.screen === DiscoverPage.ConnectionPlaceholder
                                  || (page.screen === DiscoverPage.Page && sectionsComplete)
    // The page shows its catalogue (the sections under its top may still be being made).
    readonly property bool pageShown: page.screen === DiscoverPage.Page && sectionsReady

    DiscoverPage {
        id: page
        viewModel: DataStore.discover
        shown: root.visible
        serviceAway: ConnectionTexts.serviceAway(AppState.network.stateName)
        placeholderHeld: placeholder.holding
    }

    PicturesInView {
        id: topPictures
        scope: sections.item as Item
        view: scroller
        active: root.sectionsReady && root.controller !== null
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
                         || (page.screen === DiscoverPage.Page && !root.sectionsReady)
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
                    pageShown: page.screen === DiscoverPage.Page
                    arrivalText: "ویترین"
                    // Come with a section still missing: that section's notice is told in its place.
                    pageInPart: page.missingPlace !== ""
                    // Kept over the load it asks for (DiscoverPage.placeholderHeld).
                    loading: DataStore.discover.isLoading
                    onRetry: page.retry()
                }
            }
            // The sections, made once the page has its entries and the window its first frame;
            // in the window, a slice at a time, so the skeleton goes on moving meanwhile.
            Loader {
                id: sections
                objectName: "discoverSections"
                asynchronous: root.controller !== null
                visible: page.screen === DiscoverPage.Page && root.sectionsReady
                width: parent.width
            }
            // The end of the page stands at least 48 below the last section.
            Item {
                width: parent.width
                height: 48
            }
        }
    }
}
