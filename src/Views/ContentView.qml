pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Reveziz

// The main window's content: the sidebar, the toolbar and the section area with the detail
// pages layered over the section's root page, and over all of it the sign-in card, the search
// overlay, the notice toast and the sheets. The screens are hosted by their files' names, so
// each screen's own file replaces only itself.
Item {
    id: root
    objectName: "contentView"

    readonly property MainWindowController controller: main

    // A section chosen from the menu or by its shortcut: its page takes the keyboard.
    function focusChosenSection() {
        const frame = frameLoader.item as MainFrame
        if (frame)
            frame.sectionChosen()
    }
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

    Timer {
        id: buildSoon
        interval: 0
        onTriggered: frameLoader.build()
    }

    // The frame, built again from scratch when the font family or size changes.
    Loader {
        id: frameLoader
        objectName: "frameLoader"
        anchors.fill: parent
        // Out of a screen reader's reach under the sign-in card, the search overlay or a sheet.
        ScreenReader.hidden: OnScreen.underCover
        // "<family>#<offset>": a new identity builds the frame afresh, so every text takes the
        // new font; the overlays above the frame stay as they are. The frame is built once per
        // identity: the first one is announced while the loader is still being made, and the
        // loader's completion asks again.
        readonly property string identity: AppearanceManager.fontIdentity
        property string builtIdentity
        function build() {
            if (item && builtIdentity === identity)
                return
            builtIdentity = identity
            // The keyboard stays on the control it was on (a font size chosen by the arrows): the
            // new frame's control of the same name takes it, or else the page on top.
            const focused = root.Window.activeFocusItem
            const wasInFrame = item !== null && focused !== null && frameLoader.holds(item, focused)
            const focusName = wasInFrame ? focused.objectName : ""
            setSource("", {})
            setSource("MainFrame.qml", { controller: main })
            const frame = item as MainFrame
            if (!wasInFrame || !frame)
                return
            const same = focusName.length > 0 ? frameLoader.findShown(frame, focusName) : null
            if (same)
                same.forceActiveFocus(Qt.OtherFocusReason)
            else
                frame.focusTopPage()
        }
        function holds(scope: Item, target: Item): bool {
            for (let p = target; p; p = p.parent) {
                if (p === scope)
                    return true
            }
            return false
        }
        function findShown(from: Item, name: string): Item {
            if (!from.visible)
                return null
            if (from.objectName === name)
                return from
            for (let i = 0; i < from.children.length; ++i) {
                const found = frameLoader.findShown(from.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        // On the next turn: what changed the font (a size chosen by the arrows) first finishes,
        // keyboard included, in the frame it came from.
        onIdentityChanged: buildSoon.restart()
        Component.onCompleted: build()
    }

    // The sign-in card, while the session asks for it; the card grows from 0.96 as it fades in.
    // Asked for while the search is open (from the tray panel, the pet), it comes over the search,
    // which is there as it was once the card goes.
    FadingOverlay {
        id: loginOverlay
        objectName: "loginOverlay"
        anchors.fill: parent
        shown: AuthService.isLoginPresented
        z: 11
        ScreenReader.hidden: OnScreen.underCover
        source: "Auth/LoginView.qml"
    }
    Binding {
        target: loginOverlay.item
        property: "presence"
        value: loginOverlay.presence
        when: loginOverlay.item !== null
    }

    // The search overlay.
    FadingOverlay {
        id: searchOverlay
        objectName: "searchOverlay"
        anchors.fill: parent
        shown: main.searchPresented
        z: 10
        ScreenReader.hidden: OnScreen.underCover
        source: "Search/SearchView.qml"
    }
    Connections {
        target: searchOverlay.item
        ignoreUnknownSignals: true
        function onClosed() {
            main.searchPresented = false
        }
    }

    // True once the first screen is whole (the store front's page with every section, or its
    // placeholder), or at the latest a few seconds after the window's first frame: what the first
    // screen does not show (the window's sheets, the menus' entries) is made then, not while that
    // screen is being made.
    property bool firstScreenSettled: false
    readonly property bool storeFrontReady: (frameLoader.item as MainFrame)?.storeFrontReady ?? false
    onStoreFrontReadyChanged: {
        if (storeFrontReady)
            firstScreenSettled = true
    }
    // The window's sheets, made once the first screen has settled, or at once when the About
    // panel or a sheet is asked for before.
    property bool sheetsWanted: false
    Connections {
        target: root.Window.window
        enabled: !main.firstFrameShown
        function onFrameSwapped() {
            main.firstFrameShown = true
            settleAtTheLatest.start()
        }
    }
    Timer {
        id: settleAtTheLatest
        interval: 3000
        onTriggered: root.firstScreenSettled = true
    }
    // A sheet someone asked for (the About panel, the connection help, the confirmation before a
    // download is stopped) is made at once, in the same turn as the request.
    readonly property bool sheetAskedFor: root.sheetsWanted || AppState.showConnectionHelp
                                          || Object.keys(AppState.cancelConfirmation).length > 0
    Loader {
        id: sheets
        objectName: "sheetsLoader"
        anchors.fill: parent
        active: root.firstScreenSettled || root.sheetAskedFor || AppState.showAppUpdateSheet
        // Otherwise (the first screen settled, or a client update the service offers, often while
        // the store front is still being made) a slice at a time between frames, as the store
        // front's sections are, so the window goes on answering the wheel meanwhile. A request
        // meanwhile completes the making at once.
        asynchronous: root.ownsWindow && !root.sheetAskedFor
        Component.onCompleted: setSource("WindowSheets.qml", { gradual: root.ownsWindow })
        // The sheets open once they stand in the window: opened while being made, a sheet would
        // take no keyboard.
        onLoaded: (item as WindowSheets).openAskedFor()
    }
    function openAbout() {
        root.sheetsWanted = true
        const made = sheets.item as WindowSheets
        if (made)
            made.openAbout()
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

    // Each toast told to a reader as it comes, with its words (a text that merely appears is not
    // spoken).
    Announcer {
        id: toastTelling
        objectName: "toastAnnouncer"
        tellsEach: true
        Connections {
            target: main
            function onToastTold(text: string) {
                toastTelling.say(text)
            }
        }
    }

    // Back and forward: Ctrl+[ and Ctrl+], Alt+Left and Alt+Right, the mouse's own buttons. They
    // move the pages only while the frame is seen: never behind a sheet or the sign-in card.
    readonly property bool pagesSeen: frameLoader.item !== null && (frameLoader.item as MainFrame).seen
    Shortcut {
        sequences: ["Ctrl+[", "Alt+Left"]
        enabled: AppState.canNavigateBack && root.pagesSeen
        onActivated: AppState.navigateBack()
    }
    Shortcut {
        sequences: ["Ctrl+]", "Alt+Right"]
        enabled: AppState.canNavigateForward && root.pagesSeen
        onActivated: AppState.navigateForward()
    }

    // The keyboard's focus ring, and the mouse's back and forward buttons.
    FocusRing {
        id: focusRing
    }
    Connections {
        target: focusRing.tracker
        function onBackRequested() {
            if (AppState.canNavigateBack && root.pagesSeen)
                AppState.navigateBack()
        }
        function onForwardRequested() {
            if (AppState.canNavigateForward && root.pagesSeen)
                AppState.navigateForward()
        }
    }
    // Not under the sign-in card: the search would open beneath it.
    Shortcut {
        sequence: "Ctrl+K"
        enabled: !AuthService.isLoginPresented
        onActivated: main.searchPresented = true
    }

    Component.onCompleted: {
        if (root.ownsWindow)
            main.windowShown(Window.window)
    }
}
