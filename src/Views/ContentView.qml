pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The main window's content: the sidebar, the toolbar and the section area with the detail
// pages layered over the section's root page, and over all of it the sign-in card, the search
// overlay, the notice toast and the sheets. The screens are hosted by their files' names, so
// each screen's own file replaces only itself.
Item {
    id: root
    objectName: "contentView"

    readonly property MainWindowController controller: main
    // Off where the content is shown inside another frame (the screenshot runner): the window
    // is neither shaped nor does it check for a client update.
    property bool ownsWindow: true

    MainWindowController {
        id: main
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The frame is built again from scratch when the font family or size changes.
    Loader {
        id: frameLoader
        objectName: "frameLoader"
        anchors.fill: parent
        sourceComponent: frameComponent
    }
    Connections {
        target: AppearanceManager
        function onFontIdentityChanged() {
            frameLoader.active = false
            frameLoader.active = true
        }
    }

    Component {
        id: frameComponent

    RowLayout {
        id: frame
        objectName: "frame"
        spacing: 0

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
                controller: main
                onSearchRequested: main.searchPresented = true
            }

            // The connection banner, only while offline or the service does not answer.
            ConnectionBanner {
                objectName: "connectionBanner"
                Layout.fillWidth: true
                onShowHelp: AppState.showConnectionHelp = true
            }

            // The section area: the root page of the selected section, hidden (but alive)
            // under one layer per open detail page.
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
                    opacity: main.layers.count === 0 ? 1 : 0
                    enabled: main.layers.count === 0
                    sourceComponent: {
                        switch (AppState.section) {
                        case "apps": return appsRoot
                        case "games": return gamesRoot
                        case "categories": return categoriesRoot
                        case "downloads": return downloadsRoot
                        case "installed": return installedRoot
                        case "settings": return settingsRoot
                        default: return discoverRoot
                        }
                    }

                    Behavior on opacity {
                        NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                    }
                }

                Repeater {
                    model: main.layers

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
                            sourceComponent: detailLayer.kind === "collection" ? collectionPage
                                           : detailLayer.kind === "creator" ? creatorPage : softwarePage
                        }

                        Component {
                            id: softwarePage
                            AppDetailView { slug: detailLayer.slug; embedded: false }
                        }
                        Component {
                            id: collectionPage
                            CollectionDetailView { slug: detailLayer.slug }
                        }
                        Component {
                            id: creatorPage
                            CreatorDetailView { slug: detailLayer.slug }
                        }
                    }
                }
            }
        }
    }

    }

    Component { id: discoverRoot; DiscoverView {} }
    Component { id: appsRoot; AppsListView { kind: "apps"; title: "همه برنامه‌ها" } }
    Component { id: gamesRoot; AppsListView { kind: "games"; title: "همه بازی‌ها" } }
    Component { id: categoriesRoot; CategoriesView {} }
    Component { id: downloadsRoot; DownloadsView {} }
    Component { id: installedRoot; InstalledAppsView {} }
    Component { id: settingsRoot; SettingsView {} }

    // The sign-in card, while the session asks for it.
    Loader {
        objectName: "loginOverlay"
        anchors.fill: parent
        active: AuthService.isLoginPresented
        z: 10
        sourceComponent: Component {
            LoginView {}
        }
    }

    // The search overlay.
    Loader {
        id: searchOverlay
        objectName: "searchOverlay"
        anchors.fill: parent
        active: main.searchPresented
        z: 11
        source: "Search/SearchView.qml"
    }
    Connections {
        target: searchOverlay.item
        ignoreUnknownSignals: true
        function onClosed() {
            main.searchPresented = false
        }
    }

    // The connection-help sheet.
    Popup {
        id: connectionHelp
        objectName: "connectionHelpSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 620
        height: 560
        modal: true
        padding: 0
        onClosed: AppState.showConnectionHelp = false
        background: Rectangle {
            radius: 12
            color: Theme.background
            border.width: 1
            border.color: Theme.border
        }

        Loader {
            anchors.fill: parent
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            active: connectionHelp.visible
            sourceComponent: Component {
                OfflineView {}
            }
        }
        AbstractButton {
            objectName: "connectionHelpClose"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 14
            implicitWidth: 27
            implicitHeight: 27
            Accessible.name: "بستن"
            onClicked: AppState.showConnectionHelp = false
            background: Rectangle { radius: width / 2; color: Theme.surface }
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 11
                    color: Theme.mutedForeground
                }
            }
        }
    }

    // The client update sheet; a mandatory release cannot be dismissed.
    Popup {
        id: updateSheet
        objectName: "updateSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 520
        height: 420
        modal: true
        padding: 0
        // Escape is the sheet's own: a mandatory release cannot be dismissed.
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 12
            color: Theme.background
            border.width: 1
            border.color: Theme.border
        }

        Loader {
            anchors.fill: parent
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            active: updateSheet.visible
            focus: true
            sourceComponent: Component {
                ApplicationUpdateView {
                    focus: true
                }
            }
        }
    }

    // The confirmation before a download is stopped; it shows itself while the app-wide state
    // holds a cancel request.
    CancelDownloadSheet {
        objectName: "cancelSheet"
    }

    // The sheets follow the app-wide state's flags.
    Connections {
        target: AppState
        function onShowConnectionHelpChanged() {
            if (AppState.showConnectionHelp)
                connectionHelp.open()
            else
                connectionHelp.close()
        }
        function onShowAppUpdateSheetChanged() {
            if (AppState.showAppUpdateSheet)
                updateSheet.open()
            else
                updateSheet.close()
        }
    }

    // The toast of a message or a queued download, 62 points below the top.
    NoticeToast {
        id: toast
        z: 12
        objectName: "noticeToast"
        anchors.horizontalCenter: parent.horizontalCenter
        y: main.toastVisible ? 62 : 40
        opacity: main.toastVisible ? 1 : 0
        visible: opacity > 0
        width: Math.min(implicitWidth, root.width - 300)
        message: main.toastText
        kind: main.toastKind
        icon: main.toastIcon
        actionTitle: main.toastActionTitle
        onAction: main.toastAction()

        Behavior on y {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
    }

    Shortcut {
        sequence: "Ctrl+["
        enabled: AppState.canNavigateBack
        onActivated: AppState.navigateBack()
    }
    Shortcut {
        sequence: "Ctrl+]"
        enabled: AppState.canNavigateForward
        onActivated: AppState.navigateForward()
    }
    Shortcut {
        sequence: "Ctrl+K"
        onActivated: main.searchPresented = true
    }

    Component.onCompleted: {
        if (root.ownsWindow)
            main.windowShown(Window.window)
        // A sheet asked for before the window came up.
        if (AppState.showConnectionHelp)
            connectionHelp.open()
        if (AppState.showAppUpdateSheet)
            updateSheet.open()
    }
}
