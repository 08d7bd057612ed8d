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
    // while it has none yet).
    function focusTopPage() {
        const page = frame.topPage()
        if (!page)
            return
        const first = page.nextItemInFocusChain(true)
        let inside = false
        for (let p = first ? first.parent : null; p && !inside; p = p.parent)
            inside = p === page
        if (inside)
            first.forceActiveFocus(Qt.OtherFocusReason)
        else
            page.forceActiveFocus(Qt.OtherFocusReason)
    }

    SidebarView {
        Layout.preferredWidth: 220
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
            Layout.fillWidth: true
            controller: frame.controller
            onSearchRequested: if (frame.controller) frame.controller.searchPresented = true
            onCrumbFocusGone: frame.focusTopPage()
        }

        // The connection banner, only while offline or the service does not answer.
        ConnectionBanner {
            objectName: "connectionBanner"
            Layout.fillWidth: true
            onShowHelp: AppState.showConnectionHelp = true
        }

        Item {
            id: sectionContent
            objectName: "sectionContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Loader {
                id: sectionRoot
                objectName: "sectionRoot"
                anchors.fill: parent
                opacity: frame.layerCount === 0 ? 1 : 0
                enabled: frame.layerCount === 0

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
                        setSource("Home/DiscoverView.qml", {})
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

                    Component.onCompleted: opacity = 1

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
