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

    // The menus' commands: their shortcuts work from the start; the menus list them from a
    // turn after the first frame (making the entries would hold the first frame back).
    Action {
        id: aboutAction
        objectName: "aboutAction"
        text: "About Reveziz"
        onTriggered: content.openAbout()
    }
    Action {
        id: checkForUpdatesAction
        objectName: "checkForUpdatesAction"
        text: "Check for Updates\u2026"
        enabled: AppState.canCheckForApplicationUpdate
        onTriggered: AppState.startApplicationUpdateCheck()
    }
    // Ctrl+Alt+L locks the screen and Ctrl+Alt+D shows the desktop on most desktops, so the
    // appearance keys use Ctrl+Shift.
    Action {
        id: systemAction
        objectName: "system"
        text: "System"
        shortcut: "Ctrl+Shift+S"
        checkable: true
        checked: AppearanceManager.mode === "system"
        onTriggered: AppearanceManager.mode = "system"
    }
    Action {
        id: lightAction
        objectName: "light"
        text: "Light"
        shortcut: "Ctrl+Shift+L"
        checkable: true
        checked: AppearanceManager.mode === "light"
        onTriggered: AppearanceManager.mode = "light"
    }
    Action {
        id: darkAction
        objectName: "dark"
        text: "Dark"
        shortcut: "Ctrl+Shift+D"
        checkable: true
        checked: AppearanceManager.mode === "dark"
        onTriggered: AppearanceManager.mode = "dark"
    }
    Action {
        id: quitAction
        objectName: "quitAction"
        text: "Quit Reveziz"
        shortcut: "Ctrl+Q"
        onTriggered: AppDelegate.requestQuit()
    }
    Action { id: navDiscover; objectName: "navDiscover"; text: "Discover"; shortcut: "Ctrl+1"; onTriggered: window.select("discover") }
    Action { id: navApps; objectName: "navApps"; text: "Apps"; shortcut: "Ctrl+2"; onTriggered: window.select("apps") }
    Action { id: navGames; objectName: "navGames"; text: "Games"; shortcut: "Ctrl+3"; onTriggered: window.select("games") }
    Action { id: navCategories; objectName: "navCategories"; text: "Categories"; shortcut: "Ctrl+4"; onTriggered: window.select("categories") }
    Action { id: navDownloads; objectName: "navDownloads"; text: "Downloads"; shortcut: "Ctrl+5"; onTriggered: window.select("downloads") }
    Action { id: navInstalled; objectName: "navInstalled"; text: "Manage Apps"; shortcut: "Ctrl+6"; onTriggered: window.select("installed") }
    Action { id: navSettings; objectName: "navSettings"; text: "Settings"; shortcut: "Ctrl+,"; onTriggered: window.select("settings") }

    Component {
        id: separator
        MenuSeparator { Accessible.ignored: true }
    }

    // The bar's titles carry the desktop's mnemonics (Alt+R, Alt+N); a reader hears each title
    // without its mark.
    menuBar: MenuBar {
        objectName: "menuBar"
        Accessible.role: Accessible.MenuBar
        // Each menu of the bar is read by its title.
        delegate: MenuBarItem {
            Accessible.role: Accessible.MenuItem
            Accessible.name: text.replace("&", "")
        }

        Menu {
            id: applicationMenu
            // Read by a screen reader as a menu named by its title.
            Binding {
                target: applicationMenu.contentItem ? applicationMenu.contentItem.parent : null
                property: "Accessible.name"
                value: applicationMenu.title.replace("&", "")
            }
            objectName: "applicationMenu"
            delegate: ShortcutMenuItem {}
            title: "&Reveziz"
            onAboutToShow: window.fillMenus()

            // The submenu belongs to the menu that shows it: a menu going with the window
            // removes its entries, the submenu's among them, while the submenu still exists.
            // Held here rather than listed, it gets its entry with the others (an entry made now
            // would hold the first frame back).
            property Menu appearance: Menu {
                id: appearanceMenu
                // Read by a screen reader as a menu named by its title.
                Binding {
                    target: appearanceMenu.contentItem ? appearanceMenu.contentItem.parent : null
                    property: "Accessible.name"
                    value: appearanceMenu.title
                }
                objectName: "appearanceMenu"
                delegate: ShortcutMenuItem {}
                title: "Appearance"
            }
        }
        Menu {
            id: navigateMenu
            // Read by a screen reader as a menu named by its title.
            Binding {
                target: navigateMenu.contentItem ? navigateMenu.contentItem.parent : null
                property: "Accessible.name"
                value: navigateMenu.title.replace("&", "")
            }
            objectName: "navigateMenu"
            delegate: ShortcutMenuItem {}
            title: "&Navigate"
            onAboutToShow: window.fillMenus()
        }
    }

    // The menus' entries, made once: when the first screen has settled, or when a menu opens
    // before.
    property bool menusFilled: false
    function fillMenus() {
        if (menusFilled)
            return
        menusFilled = true
        for (const action of [systemAction, lightAction, darkAction])
            appearanceMenu.addAction(action)
        applicationMenu.addAction(aboutAction)
        applicationMenu.addAction(checkForUpdatesAction)
        applicationMenu.addMenu(appearanceMenu)
        applicationMenu.addItem(separator.createObject(applicationMenu.contentItem) as MenuSeparator)
        applicationMenu.addAction(quitAction)
        for (const action of [navDiscover, navApps, navGames, navCategories, navDownloads, navInstalled, navSettings])
            navigateMenu.addAction(action)
    }
    Connections {
        target: content
        function onFirstScreenSettledChanged() {
            window.fillMenus()
        }
    }

    ContentView {
        id: content
        anchors.fill: parent
    }

    // What the window tells a reader of the app's own doing (a download asked for, one that
    // finished), wherever the keyboard is and whatever page or overlay is shown.
    // Each is told: a download asked for and its end may come within the same moment.
    Announcer {
        id: windowAnnouncer
        objectName: "windowAnnouncer"
        tellsEach: true
        Connections {
            target: AppState
            function onAnnouncement(text: string) {
                windowAnnouncer.say(text)
            }
        }
    }

    // F10, the arrows between the bar's menus, and Escape back to where the keyboard was.
    MenuBarKeys {
        menuBar: window.menuBar
    }

    // The sign-in card dims the whole window: the menu bar above the content as well. The bar
    // stays in use under the dimming: a click on a title opens its menu, over the card, which
    // stays (About or «Check for Updates…» chosen there opens over it).
    Rectangle {
        objectName: "menuBarDimming"
        parent: window.menuBar
        anchors.fill: parent
        z: 100
        visible: AuthService.isLoginPresented
        color: Qt.rgba(0, 0, 0, 0.55)
    }
}
