pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Reveziz

// The frame of the main window: the sidebar, the toolbar and the section area, where the root
// page of the selected section stays alive (hidden) under one layer per open detail page. The
// pages are loaded by their files' names.
RowLayout {
    id: frame
    objectName: "frame"
    spacing: 0

    // Set by the main window's content; a frame without one shows the section alone.
    property MainWindowController controller
    readonly property int layerCount: controller ? controller.layers.count : 0
    // The store front, as the section's page, is whole: its page with every section, or its
    // placeholder.
    readonly property bool storeFrontReady: (sectionRoot.item as DiscoverView)?.ready ?? false
    // Seen, and not under a sheet, the sign-in card or the search overlay: only then do back and
    // forward move its pages, and does its page take the keyboard.
    readonly property bool seen: frame.OnScreen.shown

    // The uppermost layer that has come in whole (its fade-in ended), or -1. The pages under it
    // are covered: hidden, so that a screen reader reads only the page on top and what is covered
    // draws nothing. A layer that goes shows the page under it again at once.
    property int coveringLayer: -1
    // Counted again when a layer comes in whole, and when the Repeater lists or drops one (a
    // layer's fade-in may end before it is listed).
    function updateCovering() {
        let covering = -1
        for (let i = 0; i < layers.count; ++i) {
            const layer = layers.itemAt(i)
            if (layer && layer.arrived)
                covering = i
        }
        frame.coveringLayer = covering
    }

    // The page on top: the last detail page opened, or the section's root page.
    function topPage(): Item {
        if (frame.layerCount > 0) {
            const layer = layers.itemAt(layers.count - 1)
            if (layer)
                return layer
        }
        return sectionRoot.item
    }

    // Puts the keyboard's focus on the first control of the page on top (on the page itself
    // while it has none yet, until its first control comes).
    function focusTopPage() {
        const page = frame.topPage()
        if (!page)
            return
        const first = frame.firstControlOf(page)
        if (first) {
            first.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            page.forceActiveFocus(Qt.OtherFocusReason)
            firstControlWait.heading = false
            firstControlWait.restart()
            firstControlWait.tries = 0
        }
    }

    // The first control of `page` in the focus chain, or null while it has none.
    function firstControlOf(page) {
        return focusTrack.firstControlOf(page)
    }

    function holds(scope, item) {
        for (let p = item; p; p = p.parent) {
            if (p === scope)
                return true
        }
        return false
    }

    // Whether the keyboard's focus is where a user can go on from: on a shown control of the
    // sidebar, the toolbar, the banners or the page on top, or on the heading of that page.
    function focusIsInPlace() {
        const focused = frame.Window.activeFocusItem
        if (!focusTrack.isControl(focused) && !focusTrack.isHeading(focused))
            return false
        const page = frame.topPage()
        return frame.holds(sidebar, focused) || frame.holds(toolbar, focused) || frame.holds(bannerRoom, focused)
            || (page !== null && focused !== page && frame.holds(page, focused))
    }

    // What opened each detail layer, and the controls around the focused one of a page: the focus
    // goes back to a layer's opener when the layer goes, and on to the nearest control that stays
    // when the focused one goes (a list cleared, a placeholder's retry that brought the page).
    FrameFocus {
        id: focusTrack
        pages: sectionContent
        frame: frame
        onFocusLost: frame.requestPageFocus(false)
    }

    // The page on top takes the keyboard once no overlay (sign-in, search) holds it: always when
    // asked for (`always`: a section chosen, a search hit opened), otherwise only where the focus
    // was lost with the page it was on.
    property int pageFocusWanted: 0 // 0 none, 1 where lost, 2 always
    function requestPageFocus(always) {
        frame.pageFocusWanted = Math.max(frame.pageFocusWanted, always ? 2 : 1)
        pageFocusLater.restart()
    }
    // A section chosen (a sidebar row, Ctrl+1 … Ctrl+6, Ctrl+,). The section shown chosen again
    // closes its pages and shows its root page as it was: the focus goes back to the control that
    // opened the first page, as Back gives it, where there is one.
    property bool openerWanted: false
    // A layer was opened since the page last took the focus: choosing the section again closes it.
    property bool layersOpened: false
    function sectionChosen() {
        // Chosen again with no page over it: nothing closes, and the page keeps its scroll and
        // the focus where it is (it takes the focus only where it stands on nothing).
        if (sectionRoot.keptAgain && !frame.layersOpened) {
            frame.requestPageFocus(false)
            return
        }
        frame.openerWanted = frame.openerWanted || sectionRoot.keptAgain
        frame.requestPageFocus(true)
    }
    // On a later turn: after the pages, the crumbs and the overlays have settled.
    Timer {
        id: pageFocusLater
        interval: 0
        onTriggered: frame.applyPageFocus()
    }
    function applyPageFocus() {
        if (frame.pageFocusWanted === 0)
            return
        if ((frame.controller && frame.controller.searchPresented) || AuthService.isLoginPresented)
            return
        // Under a sheet (or in a window not shown) the keyboard stays where it is: a page behind a
        // modal sheet must not take keys meant for the sheet. The page takes it once it is seen.
        if (!frame.seen)
            return
        // A window shown again before it is active again (restored from a minimise: the window
        // manager maps it, then gives it the keyboard) has no focused item to judge by until then;
        // where the focus stands is judged once it is active, so that it stays where it was.
        if (!frame.Window.active)
            return
        // A menu or a sheet holds the keyboard: the page takes it once that has gone.
        if (KeyLayers.popupHasKeys(frame.Window.window))
            return
        const always = frame.pageFocusWanted === 2
        const openerWanted = frame.openerWanted
        frame.pageFocusWanted = 0
        frame.openerWanted = false
        frame.layersOpened = frame.layerCount > 0
        // The control that opened the layer that went, or the one made again in its place.
        const opener = focusTrack.takeOpener(frame.layerCount)
        if (!always && frame.focusIsInPlace())
            return
        const page = frame.topPage()
        const lost = focusTrack.lost
        let back = null
        if ((!always || openerWanted) && page && opener && focusTrack.isControl(opener)
                && (frame.holds(page, opener) || frame.holds(toolbar, opener)))
            back = opener
        else if (!always && page)
            back = focusTrack.nearestStaying(page)
        if (back) {
            back.forceActiveFocus(Qt.OtherFocusReason)
            frame.headingTold(back)
        } else if (!always && lost && page) {
            // The focus went with its control and none around it stays (a placeholder that
            // gave way to its page, a list emptied): to the page's heading, where a Return
            // meant for the control that went does nothing.
            frame.focusHeading(page)
        } else {
            frame.focusTopPage()
        }
    }

    // Puts the focus on the heading of `page` nearest where the lost control stood; while the page
    // shows none yet (its content still loading), on the page itself until one comes.
    function focusHeading(page) {
        const heading = focusTrack.headingFor(page)
        if (heading) {
            heading.forceActiveFocus(Qt.OtherFocusReason)
            frame.headingTold(heading)
        } else {
            page.forceActiveFocus(Qt.OtherFocusReason)
            firstControlWait.heading = true
            firstControlWait.restart()
            firstControlWait.tries = 0
        }
    }

    // The focus came to a heading, which the reader tells: a page's arrival of the same words
    // waiting to be told (a placeholder or a notice that gave way to it) is not told again.
    function headingTold(item) {
        if (focusTrack.isHeading(item))
            arrivalTelling.withdraw(item.Accessible.name)
    }

    // A page opened from the search overlay takes the focus when the overlay goes.
    onLayerCountChanged: frame.requestPageFocus(frame.controller !== null && frame.controller.searchPresented)
    Connections {
        target: AppState
        function onSectionChanged() {
            frame.requestPageFocus(frame.controller !== null && frame.controller.searchPresented)
        }
    }
    Connections {
        target: frame.controller
        function onSearchPresentedChanged() {
            pageFocusLater.restart()
        }
    }
    Connections {
        target: AuthService
        function onIsLoginPresentedChanged() {
            pageFocusLater.restart()
        }
    }
    // Seen again (a sheet closed, the window shown): the page takes the keyboard where it was
    // asked for meanwhile, or where the focus stands on nothing one can go on from (a sheet shown
    // at launch, before any page had the focus, gives it back to nothing).
    onSeenChanged: {
        if (frame.seen)
            frame.requestPageFocus(false)
    }
    Connections {
        target: frame.Window.window
        enabled: frame.pageFocusWanted !== 0
        function onActiveChanged() {
            pageFocusLater.restart()
        }
        function onActiveFocusItemChanged() {
            pageFocusLater.restart()
        }
    }

    // While the page on top holds the focus itself (its content still loading), its first
    // control takes it once it comes, however long the page takes: looked for every 0.1 s for
    // 20 s, then at each frame the window draws (a page that comes draws).
    // Waiting for the page's heading instead (`heading`), its first control takes the focus if no
    // heading comes.
    Timer {
        id: firstControlWait
        objectName: "firstControlWait"
        interval: 100
        repeat: true
        property int tries: 0
        property bool heading: false
        // Past the first 20 s: the page is looked at after each frame instead.
        property bool late: false
        onRunningChanged: if (running) { tries = 0; late = false }
        // Whether the waiting is over: the focus placed, or no longer on the page.
        function look(): bool {
            const page = frame.topPage()
            const waiting = page && frame.Window.activeFocusItem === page
            let next = waiting && heading ? focusTrack.headingFor(page) : null
            if (waiting && !next && (!heading || tries + 1 >= 200))
                next = frame.firstControlOf(page)
            if (next) {
                next.forceActiveFocus(Qt.OtherFocusReason)
                frame.headingTold(next)
            }
            return next !== null || !waiting
        }
        onTriggered: {
            if (look()) {
                stop()
            } else if (++tries >= 200) {
                stop()
                late = true
            }
        }
    }
    Connections {
        target: frame.Window.window
        enabled: firstControlWait.late
        function onAfterAnimating() {
            if (firstControlWait.look())
                firstControlWait.late = false
        }
    }

    SidebarView {
        id: sidebar
        Layout.preferredWidth: 220
        onSectionChosen: frame.sectionChosen()
        Layout.fillHeight: true
    }

    Rectangle {
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        color: Theme.border
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 0

        WindowToolbar {
            id: toolbar
            Layout.fillWidth: true
            controller: frame.controller
            onSearchRequested: if (frame.controller) frame.controller.searchPresented = true
            // The section's crumb pressed: its root page shows as it was, and, unless the frame
            // has placed the focus already, it goes to what opened the first page.
            onCrumbFocusGone: {
                if (frame.focusIsInPlace())
                    return
                frame.openerWanted = true
                frame.requestPageFocus(true)
            }
        }

        // The banners' room above the pages, only while the settings cannot be written, offline
        // or the service does not answer. While the pointer rests on the page, the room stays as it was: a banner that
        // comes is drawn over the page's top edge and one that goes leaves its room, so what is
        // under the pointer does not move and the next click lands where it was aimed. The room
        // follows the banner once the pointer leaves the page or a click was handled.
        Item {
            id: bannerRoom
            objectName: "bannerRoom"
            Layout.fillWidth: true
            Layout.preferredHeight: bannerRoom.room
            // Over the page when the banner is taller than its room.
            z: 1

            property real room: 0
            Binding {
                target: bannerRoom
                property: "room"
                when: !pageHold.held
                value: settingsWarning.implicitHeight + banner.implicitHeight
                restoreMode: Binding.RestoreNone
            }

            // Above the connection banner, while the settings cannot be written.
            SettingsWarningBanner {
                id: settingsWarning
                objectName: "settingsWarningBanner"
                width: bannerRoom.width
                height: settingsWarning.implicitHeight
            }

            ConnectionBanner {
                id: banner
                objectName: "connectionBanner"
                y: settingsWarning.height
                width: bannerRoom.width
                height: banner.implicitHeight
                onShowHelp: AppState.showConnectionHelp = true
                onTell: text => bannerTelling.say(text)
            }
            // The banner's coming and going, told to a reader (an alert that appears is not
            // spoken by every reader).
            Announcer {
                id: bannerTelling
                objectName: "bannerAnnouncer"
            }
            // A page that came back in its connection placeholder's place.
            Announcer {
                id: arrivalTelling
                objectName: "pageArrivalAnnouncer"
            }
            Connections {
                target: ConnectionTexts
                function onArrivalTold(text) {
                    arrivalTelling.say(text)
                }
            }
        }

        Item {
            id: sectionContent
            objectName: "sectionContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            PointerHold {
                id: pageHold
                target: sectionContent
            }

            Loader {
                id: sectionRoot
                objectName: "sectionRoot"
                anchors.fill: parent
                opacity: frame.layerCount === 0 ? 1 : 0
                enabled: frame.layerCount === 0
                visible: frame.coveringLayer < 0

                property string loadedSection
                // The section shown was chosen again: its page was kept.
                property bool keptAgain: false

                // A section's root page is built when the section is chosen; choosing it again
                // keeps it as it is.
                function show(section: string) {
                    keptAgain = section === loadedSection && item !== null
                    if (keptAgain)
                        return
                    loadedSection = section
                    switch (section) {
                    case "apps":
                        setSource("Apps/AppsListView.qml", { kind: "apps", title: "همه برنامه‌ها" })
                        break
                    case "games":
                        setSource("Apps/AppsListView.qml", { kind: "games", title: "همه بازی‌ها" })
                        break
                    case "categories":
                        setSource("Apps/CategoriesView.qml", {})
                        break
                    case "downloads":
                        setSource("Downloads/DownloadsView.qml", {})
                        break
                    case "installed":
                        setSource("InstalledApps/InstalledAppsView.qml", {})
                        break
                    case "settings":
                        setSource("Settings/SettingsView.qml", {})
                        break
                    default:
                        setSource("Home/DiscoverView.qml", { controller: frame.controller })
                    }
                }

                Component.onCompleted: show(AppState.section)

                Connections {
                    target: AppState
                    function onSectionChanged() {
                        sectionRoot.show(AppState.section)
                    }
                }

                Behavior on opacity {
                    NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                }
            }

            Repeater {
                id: layers
                model: frame.controller ? frame.controller.layers : null
                onItemAdded: index => {
                    frame.layersOpened = true
                    focusTrack.layerOpened(index)
                    frame.updateCovering()
                }
                onItemRemoved: frame.updateCovering()

                delegate: Rectangle {
                    id: detailLayer
                    required property string pageId
                    required property string slug
                    required property string kind
                    required property int depth
                    required property int index

                    objectName: "layer" + index
                    anchors.fill: parent
                    z: depth
                    color: Theme.background
                    opacity: 0
                    // Only the page on top takes the keyboard; a page under it is hidden once this
                    // one has come in whole over it.
                    enabled: detailLayer.index === frame.layerCount - 1
                    visible: detailLayer.index >= frame.coveringLayer
                    // Its fade-in has ended.
                    property bool arrived: false

                    Component.onCompleted: opacity = 1
                    onOpacityChanged: {
                        if (detailLayer.opacity === 1)
                            detailLayer.arrived = true
                    }
                    onArrivedChanged: frame.updateCovering()

                    Behavior on opacity {
                        NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                    }

                    // Pages below the top one take no clicks through it.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.AllButtons
                    }

                    Loader {
                        anchors.fill: parent
                        Component.onCompleted: {
                            if (detailLayer.kind === "collection")
                                setSource("Apps/CollectionDetailView.qml", { slug: detailLayer.slug })
                            else if (detailLayer.kind === "creator")
                                setSource("Apps/CreatorDetailView.qml", { slug: detailLayer.slug })
                            else
                                setSource("Apps/Detail/AppDetailView.qml", { slug: detailLayer.slug, embedded: false })
                        }
                    }
                }
            }
        }
    }
}
