pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The main window's sheets: the About panel, the connection help, the client update and the
// confirmation before a download is stopped. The window makes them after its first frame (or at
// once when one is asked for before), so the first screen does not wait for them.
Item {
    id: sheets
    objectName: "windowSheets"

    // The client update sheet's content is made a slice at a time before the sheet opens (in the
    // main window).
    property bool gradual: false

    function openAbout() {
        aboutDialog.open()
    }

    // The About panel, drawn with the theme's sheet: the application's icon and name, its
    // version, a Persian line and the website.
    SheetPopup {
        id: aboutDialog
        objectName: "aboutDialog"
        title: "درباره " + AppInfo.name
        message: AppInfo.aboutTagline
        anchors.centerIn: parent
        width: 320
        padding: 24
        background: Rectangle {
            radius: 14
            color: Theme.popover
            border.width: 0.5
            border.color: Theme.border
        }

        contentItem: ColumnLayout {
            spacing: 8
            focus: true
            // What lies under the panel holds still while it is open.
            OnScreen.covers: true
            Keys.onReturnPressed: aboutDialog.close()
            Keys.onEnterPressed: aboutDialog.close()

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                source: "qrc:/resources/images/reveziz.svg"
                sourceSize.width: 128
                sourceSize.height: 128
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                objectName: "aboutName"
                Layout.fillWidth: true
                text: AppInfo.name
                textFormat: Text.PlainText
                font: AppFont.bold(17)
                color: Theme.foreground
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                objectName: "aboutVersion"
                Layout.fillWidth: true
                text: "نسخه " + CatalogueText.toPersian(AppInfo.version)
                textFormat: Text.PlainText
                font: AppFont.regular(12)
                color: Theme.mutedForeground
                horizontalAlignment: Text.AlignHCenter
            }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                objectName: "aboutTagline"
                Layout.fillWidth: true
                text: AppInfo.aboutTagline
                font: AppFont.medium(12)
                color: Theme.foreground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            // The website's address, a link read by the address itself.
            TextLink {
                objectName: "aboutWebsite"
                Layout.alignment: Qt.AlignHCenter
                title: AppInfo.websiteAddress
                Accessible.role: Accessible.Link
                onClicked: Qt.openUrlExternally(AppInfo.websiteAddress)
            }
            SheetButton {
                objectName: "aboutClose"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                title: "باشد"
                isDefault: true
                Accessible.name: title
                onClicked: aboutDialog.close()
            }
        }
    }

    // The connection-help sheet: Escape closes it, and the focus goes back to the banner.
    SheetPopup {
        id: connectionHelp
        objectName: "connectionHelpSheet"
        title: "عیب‌یابی اتصال"
        // What is wrong with the connection, as the sheet's header says it.
        message: helpContent.item ? (helpContent.item as OfflineView).summary : ""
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
            id: helpContent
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
        // It comes by itself: the launch's check, or a check's answer while the person does other
        // things.
        unasked: true
        // The release and the version running now, as the sheet says them; not where the sheet
        // opens on its message (a mandatory release), which a reader then hears once, as the
        // control it is on.
        message: updateContent.item && !(updateContent.item as ApplicationUpdateView).opensOnMessage
                 ? (updateContent.item as ApplicationUpdateView).message : ""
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
            id: updateContent
            anchors.fill: parent
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            // Made as soon as the update is to be shown, and the sheet opens once its content is
            // there, so that a key pressed on the sheet always reaches it.
            active: updateSheet.visible || AppState.showAppUpdateSheet
            asynchronous: sheets.gradual && !updateSheet.visible
            focus: true
            source: "ApplicationUpdateView.qml"
            OnScreen.covers: true
            onLoaded: {
                item.focus = true
                sheets.openUpdateWhenReady()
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
                sheets.openUpdateWhenReady()
            else
                updateSheet.close()
        }
    }

    // The client update sheet opens while the update is to be shown and its content is made. It
    // comes by itself (the update feed's answer, often at launch): while the keyboard is in a menu
    // or another sheet it waits for that to close, and what was chosen from a menu opens first.
    property bool updateWaits: false
    function openUpdateWhenReady() {
        sheets.updateWaits = false
        if (!AppState.showAppUpdateSheet || updateContent.status !== Loader.Ready || updateSheet.visible)
            return
        if (KeyLayers.popupHasKeys(sheets.Window.window)) {
            sheets.updateWaits = true
            return
        }
        updateSheet.open()
    }
    Connections {
        target: sheets.Window.window
        enabled: sheets.updateWaits
        function onActiveFocusItemChanged() {
            updateAfterPopup.restart()
        }
    }
    // A turn later: a menu's entry first does what it was chosen for (the About panel opens).
    Timer {
        id: updateAfterPopup
        interval: 0
        onTriggered: sheets.openUpdateWhenReady()
    }

    // A sheet asked for before the sheets were made; called once they stand in the window.
    function openAskedFor() {
        if (AppState.showConnectionHelp)
            connectionHelp.open()
        sheets.openUpdateWhenReady()
    }
}
