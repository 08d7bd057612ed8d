import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window: right to left, with the application's menus. The screens of the window
// are placed inside it by the main-window views.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 720
    minimumWidth: 900
    minimumHeight: 600
    visible: true
    title: "ریویزیز"
    font.family: "Vazirmatn"

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    // The shared objects of the views' environment (absent when the window is loaded alone).
    readonly property var shared: typeof appState === "undefined" ? null : appState
    readonly property var delegate: typeof appDelegate === "undefined" ? null : appDelegate
    readonly property var appearanceManager: typeof appearance === "undefined" ? null : appearance
    readonly property var entry: typeof revezizApp === "undefined" ? null : revezizApp

    function select(section) {
        if (shared)
            shared.select(section)
    }

    function setAppearance(mode) {
        if (appearanceManager)
            appearanceManager.mode = mode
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
                enabled: window.shared !== null && window.shared.canCheckForApplicationUpdate
                onTriggered: window.shared.startApplicationUpdateCheck()
            }
            Menu {
                objectName: "appearanceMenu"
                title: "Appearance"
                enabled: window.appearanceManager !== null

                // Ctrl+Alt+L locks the screen and Ctrl+Alt+D shows the desktop on most
                // desktops, so the appearance keys use Ctrl+Shift.
                Action {
                    objectName: "system"
                    text: "System"
                    shortcut: "Ctrl+Shift+S"
                    onTriggered: window.setAppearance("system")
                }
                Action {
                    objectName: "light"
                    text: "Light"
                    shortcut: "Ctrl+Shift+L"
                    onTriggered: window.setAppearance("light")
                }
                Action {
                    objectName: "dark"
                    text: "Dark"
                    shortcut: "Ctrl+Shift+D"
                    onTriggered: window.setAppearance("dark")
                }
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: "Quit Reveziz"
                shortcut: StandardKey.Quit
                onTriggered: {
                    if (window.delegate)
                        window.delegate.requestQuit()
                    else
                        Qt.quit()
                }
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

    Label {
        objectName: "welcome"
        anchors.centerIn: parent
        text: "به ریویزیز خوش آمدید"
        font.pixelSize: 28
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignHCenter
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
                text: window.entry ? window.entry.aboutTagline : ""
                font.pixelSize: 12
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Label {
                objectName: "aboutWebsite"
                Layout.fillWidth: true
                readonly property string address: window.entry ? window.entry.websiteURL.toString() : ""
                text: "<a href=\"" + address + "\">" + address + "</a>"
                textFormat: Text.StyledText
                font.pixelSize: 12
                horizontalAlignment: Text.AlignHCenter
                onLinkActivated: link => Qt.openUrlExternally(link)
            }
        }
    }
}
