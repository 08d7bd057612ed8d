import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    function select(section: string) {
        AppState.select(section)
    }

    menuBar: MenuBar {
        objectName: "menuBar"

        Menu {
            objectName: "applicationMenu"
            title: "Reveziz"

            Action {
                objectName: "aboutAction"
                text: "About Reveziz"
                onTriggered: aboutDialog.open()
            }
            Action {
                objectName: "checkForUpdatesAction"
                text: "Check for Updates\u2026"
                enabled: AppState.canCheckForApplicationUpdate
                onTriggered: AppState.startApplicationUpdateCheck()
            }
            Menu {
                objectName: "appearanceMenu"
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
        anchors.fill: parent
    }

    // The About panel: the application's name, a Persian line and the website.
    Dialog {
        id: aboutDialog
        objectName: "aboutDialog"
        anchors.centerIn: parent
        modal: true
        title: "Reveziz"
        standardButtons: Dialog.Ok

        ColumnLayout {
            spacing: 8
            Label {
                objectName: "aboutTagline"
                Layout.fillWidth: true
                text: AppInfo.aboutTagline
                font.pixelSize: 12
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Label {
                objectName: "aboutWebsite"
                Layout.fillWidth: true
                readonly property string address: AppInfo.websiteAddress
                text: "<a href=\"" + address + "\">" + address + "</a>"
                textFormat: Text.StyledText
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                onLinkActivated: link => Qt.openUrlExternally(link)
            }
        }
    }
}
