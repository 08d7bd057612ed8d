import QtQuick
import QtQuick.Controls
import Reveziz

// The main window: right to left, with the application's menus. The screens of the window
// are placed inside it by the main-window views.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1400
    height: 788
    minimumWidth: 1040
    minimumHeight: 660
    visible: true
    title: AppInfo.name
    font: AppFont.regular(13)
    color: Theme.background
    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.text: Theme.foreground
    palette.base: Theme.background
    palette.button: Theme.surfaceElevated
    palette.buttonText: Theme.foreground
    palette.highlight: Theme.primary
    palette.highlightedText: Theme.primaryForeground
    // Menus: their border, separators and the highlighted and pressed rows.
    palette.dark: Theme.border
    palette.mid: Theme.border
    palette.light: Theme.hover
    palette.midlight: Theme.selection

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    function select(section: string) {
        AppState.select(section)
        content.focusChosenSection()
    }

    menuBar: MenuBar {
        objectName: "menuBar"

        Menu {
            objectName: "applicationMenu"
            delegate: ShortcutMenuItem {}
            title: "Reveziz"

            Action {
                objectName: "aboutAction"
                text: "About Reveziz"
                onTriggered: content.openAbout()
            }
            Action {
                objectName: "checkForUpdatesAction"
                text: "Check for Updates\u2026"
                enabled: AppState.canCheckForApplicationUpdate
                onTriggered: AppState.startApplicationUpdateCheck()
            }
            Menu {
                objectName: "appearanceMenu"
                delegate: ShortcutMenuItem {}
                title: "Appearance"

                // Ctrl+Alt+L locks the screen and Ctrl+Alt+D shows the desktop on most
                // desktops, so the appearance keys use Ctrl+Shift.
                Action {
                    objectName: "system"
                    text: "System"
                    shortcut: "Ctrl+Shift+S"
                    checkable: true
                    checked: AppearanceManager.mode === "system"
                    onTriggered: AppearanceManager.mode = "system"
                }
                Action {
                    objectName: "light"
                    text: "Light"
                    shortcut: "Ctrl+Shift+L"
                    checkable: true
                    checked: AppearanceManager.mode === "light"
                    onTriggered: AppearanceManager.mode = "light"
                }
                Action {
                    objectName: "dark"
                    text: "Dark"
                    shortcut: "Ctrl+Shift+D"
                    checkable: true
                    checked: AppearanceManager.mode === "dark"
                    onTriggered: AppearanceManager.mode = "dark"
                }
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: "Quit Reveziz"
                shortcut: "Ctrl+Q"
                onTriggered: AppDelegate.requestQuit()
            }
        }

        Menu {
            objectName: "navigateMenu"
            delegate: ShortcutMenuItem {}
            title: "Navigate"

            Action { objectName: "navDiscover"; text: "Discover"; shortcut: "Ctrl+1"; onTriggered: window.select("discover") }
            Action { objectName: "navApps"; text: "Apps"; shortcut: "Ctrl+2"; onTriggered: window.select("apps") }
            Action { objectName: "navGames"; text: "Games"; shortcut: "Ctrl+3"; onTriggered: window.select("games") }
            Action { objectName: "navCategories"; text: "Categories"; shortcut: "Ctrl+4"; onTriggered: window.select("categories") }
            Action { objectName: "navDownloads"; text: "Downloads"; shortcut: "Ctrl+5"; onTriggered: window.select("downloads") }
            Action { objectName: "navInstalled"; text: "Manage Apps"; shortcut: "Ctrl+6"; onTriggered: window.select("installed") }
            Action { objectName: "navSettings"; text: "Settings"; shortcut: "Ctrl+,"; onTriggered: window.select("settings") }
        }
    }

    ContentView {
        id: content
        anchors.fill: parent
    }

    // The sign-in card dims the whole window: the menu bar above the content as well. A click
    // there is a click outside the card, which closes it.
    Rectangle {
        objectName: "menuBarDimming"
        parent: window.menuBar
        anchors.fill: parent
        z: 100
        visible: AuthService.isLoginPresented
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onClicked: AuthService.dismissLogin()
        }
    }
}
