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
            firstControlWait.restart()
        }
    }

    // The first control of `page` in the focus chain, or null while it has none.
    function firstControlOf(page) {
        const first = page.nextItemInFocusChain(true)
        return first && first !== page && frame.holds(page, first) ? first : null
    }

    function holds(scope, item) {
        for (let p = item; p; p = p.parent) {
            if (p === scope)
                return true
        }
        return false
    }

    // Whether the keyboard's focus is where a user can go on from: on a shown control of the
    // sidebar, the toolbar or the page on top.
    function focusIsInPlace() {
        const focused = frame.Window.activeFocusItem
        if (!focusTrack.isControl(focused))
            return false
        const page = frame.topPage()
        return frame.holds(sidebar, focused) || frame.holds(toolbar, focused)
            || (page !== null && focused !== page && frame.holds(page, focused))
    }

    // What opened each detail layer, and the controls around the focused one of a page: the focus
    // goes back to a layer's opener when the layer goes, and on to the nearest control that stays
    // when the focused one goes (a list cleared, a placeholder's retry that brought the page).
    FrameFocus {
        id: focusTrack
        pages: sectionContent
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
        const always = frame.pageFocusWanted === 2
        frame.pageFocusWanted = 0
        // The control that opened the layer that went, or the one made again in its place.
        const opener = focusTrack.takeOpener(frame.layerCount)
        if (!always && frame.focusIsInPlace())
            return
        const page = frame.topPage()
        let back = null
        if (!always && page) {
            if (opener && focusTrack.isControl(opener) && frame.holds(page, opener))
                back = opener
            else
                back = focusTrack.nearestStaying(page)
        }
        if (back)
            back.forceActiveFocus(Qt.OtherFocusReason)
        else
            frame.focusTopPage()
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
    onSeenChanged: {
        if (frame.seen && frame.pageFocusWanted > 0)
            pageFocusLater.restart()
    }

    // While the page on top holds the focus itself (its content still loading), its first
    // control takes it once it comes.
    Timer {
        id: firstControlWait
        interval: 100
        repeat: true
        property int tries: 0
        onRunningChanged: if (running) tries = 0
        onTriggered: {
            const page = frame.topPage()
            const first = page && frame.Window.activeFocusItem === page ? frame.firstControlOf(page) : null
            if (first)
                first.forceActiveFocus(Qt.OtherFocusReason)
            if (first || !page || frame.Window.activeFocusItem !== page || ++tries >= 200)
                stop()
        }
    }

    SidebarView {
        id: sidebar
        Layout.preferredWidth: 220
        onSectionChosen: frame.requestPageFocus(true)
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
            onCrumbFocusGone: frame.focusTopPage()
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

                // A section's root page is built when the section is chosen; choosing it again
                // keeps it as it is.
                function show(section: string) {
                    if (section === loadedSection && item)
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
                        setSource("Apps/DownloadsView.qml", {})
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
                                setSource("Apps/AppDetailView.qml", { slug: detailLayer.slug, embedded: false })
                        }
                    }
                }
            }
        }
    }
}
