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
            frame.requestPageFocus(true)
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

    // The frame, built again from scratch when the font family or size changes.
    Loader {
        id: frameLoader
        objectName: "frameLoader"
        anchors.fill: parent
        // "<family>#<offset>": a new identity builds the frame afresh, so every text takes the
        // new font; the overlays above the frame stay as they are.
        readonly property string identity: AppearanceManager.fontIdentity
        function build() {
            setSource("", {})
            setSource("MainFrame.qml", { controller: main })
        }
        onIdentityChanged: build()
        Component.onCompleted: build()
    }

    // The sign-in card, while the session asks for it; the card grows from 0.96 as it fades in.
    FadingOverlay {
        id: loginOverlay
        objectName: "loginOverlay"
        anchors.fill: parent
        shown: AuthService.isLoginPresented
        z: 10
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

    // The connection-help sheet: Escape closes it, and the focus goes back to the banner.
    SheetPopup {
        id: connectionHelp
        objectName: "connectionHelpSheet"
        title: "عیب‌یابی اتصال"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 620
        // Tall enough for the DNS check's button under the summary; a smaller window scrolls it.
        height: Math.min(660, parent ? parent.height - 48 : 660)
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
            source: "Diagnostics/OfflineView.qml"
            // What lies under the sheet holds still while it is open.
            OnScreen.covers: true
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

    // The client update sheet; a mandatory release cannot be dismissed. It takes the keyboard
    // when it opens (Escape, Tab among its buttons) and gives it back when it closes.
    SheetPopup {
        id: updateSheet
        objectName: "updateSheet"
        title: "نسخه جدید ریوزیز آماده است"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 520
        height: 420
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
            source: "ApplicationUpdateView.qml"
            OnScreen.covers: true
            onLoaded: item.focus = true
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

    // Back and forward: Ctrl+[ and Ctrl+], Alt+Left and Alt+Right, the mouse's own buttons.
    Shortcut {
        sequences: ["Ctrl+[", "Alt+Left"]
        enabled: AppState.canNavigateBack
        onActivated: AppState.navigateBack()
    }
    Shortcut {
        sequences: ["Ctrl+]", "Alt+Right"]
        enabled: AppState.canNavigateForward
        onActivated: AppState.navigateForward()
    }

    // The keyboard's focus ring, and the mouse's back and forward buttons.
    FocusRing {
        id: focusRing
    }
    Connections {
        target: focusRing.tracker
        function onBackRequested() {
            if (AppState.canNavigateBack)
                AppState.navigateBack()
        }
        function onForwardRequested() {
            if (AppState.canNavigateForward)
                AppState.navigateForward()
        }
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
