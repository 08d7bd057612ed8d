import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One installed application: its icon, name and installed version; with an update, the change
// from the installed to the new version, the update button and the download size. The same four
// actions (open, show in the file manager, update, move to the Trash) sit in the more menu and
// in the context menu.
Rectangle {
    id: card
    objectName: "installedCard_" + entry.appId

    required property var entry
    required property bool hasUpdate
    property InstalledAppsPage page

    readonly property string localVersion: card.entry.localVersion || ""
    readonly property string sizeText: card.hasUpdate ? (card.entry.remoteFileSize || "") : ""

    function openApp() {
        card.page.open(card.entry.appId)
    }
    function revealApp() {
        card.page.reveal(card.entry.appId)
    }
    function updateApp() {
        card.page.update(card.entry.id)
    }
    function uninstallApp() {
        card.page.uninstall(card.entry.appId)
    }

    // The menu key and Shift+F10 open the card's menu by the card, as the more button does.
    function openContextMenu() {
        menu.popup(moreButton, 0, moreButton.height)
    }

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    // One item for a screen reader and a stop for the keyboard, named for what it is; Space
    // and Return open its menu, which a secondary click opens on the card's body.
    Accessible.role: Accessible.ListItem
    Accessible.name: [card.entry.name, "نسخه " + (card.localVersion.length > 0 ? card.localVersion : "نامشخص"),
                      card.hasUpdate ? "آپدیت جدید: نسخه " + (card.entry.remoteVersion || "") : ""]
                     .filter(part => part.length > 0).join("، ")
    Accessible.onPressAction: card.openContextMenu()
    activeFocusOnTab: true
    Keys.onSpacePressed: card.openContextMenu()
    Keys.onReturnPressed: card.openContextMenu()
    Keys.onEnterPressed: card.openContextMenu()

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 14

        InstalledAppIcon {
            Layout.preferredWidth: 54
            Layout.preferredHeight: 54
            radius: 13
            iconPath: card.entry.iconPath || ""
            outlineColor: Theme.borderHover
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            // The name and the versions are read in the card's name.
            AppText {
                objectName: "cardName"
                Accessible.ignored: true
                Layout.fillWidth: true
                text: card.entry.name
                textFormat: Text.PlainText
                // At the reading edge beside the icon, whatever the name's own direction (the
                // alignment is mirrored with the layout).
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppFont.bold(13)
                color: Theme.foreground
            }
            RowLayout {
                visible: card.hasUpdate
                spacing: 6
                AppText {
                    Accessible.ignored: true
                    text: "نسخه " + card.localVersion
                    textFormat: Text.PlainText
                    font.family: AppFont.regular(11).family
                    font.pixelSize: AppFont.regular(11).pixelSize
                    font.strikeout: true
                    color: Theme.mutedForeground
                }
                SymbolIcon {
                    name: "arrow.left"
                    size: 9
                    color: Theme.primary
                }
                AppText {
                    objectName: "cardNewVersion"
                    Accessible.ignored: true
                    text: card.entry.remoteVersion || ""
                    textFormat: Text.PlainText
                    font: AppFont.medium(11)
                    color: Theme.primary
                }
            }
            AppText {
                visible: card.hasUpdate
                text: "آپدیت جدید موجود است"
                textFormat: Text.PlainText
                font: AppFont.regular(10)
                color: Theme.mutedForeground
            }
            AppText {
                objectName: "cardVersion"
                Accessible.ignored: true
                visible: !card.hasUpdate
                text: "نسخه " + (card.localVersion.length > 0 ? card.localVersion : "نامشخص")
                textFormat: Text.PlainText
                font: AppFont.regular(11)
                color: Theme.mutedForeground
            }
        }

        ColumnLayout {
            visible: card.hasUpdate
            spacing: 4
            AbstractButton {
                id: updateButton
                objectName: "cardUpdate"
                Accessible.name: "به‌روزرسانی " + (card.entry.name || "")
                Layout.alignment: Qt.AlignHCenter
                leftPadding: 13
                rightPadding: 13
                topPadding: 6
                bottomPadding: 6
                onClicked: card.updateApp()
                contentItem: RowLayout {
                    spacing: 5
                    SymbolIcon {
                        name: "icloud.and.arrow.down"
                        size: 11
                        color: Theme.primary
                    }
                    AppText {
                        text: "به‌روزرسانی"
                        textFormat: Text.PlainText
                        font: AppFont.bold(11)
                        color: Theme.primary
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.primarySofter
                    border.width: 1
                    border.color: Theme.alpha(Theme.primary, 0.35)
                    scale: updateButton.pressed ? 0.97 : 1
                }
            }
            RowLayout {
                visible: card.sizeText.length > 0
                Layout.alignment: Qt.AlignHCenter
                spacing: 3
                SymbolIcon {
                    name: "internaldrive"
                    size: 8
                    color: Theme.mutedForeground
                }
                AppText {
                    objectName: "cardSize"
                    text: card.sizeText
                    textFormat: Text.PlainText
                    font: AppFont.medium(9)
                    color: Theme.mutedForeground
                }
            }
        }

        AbstractButton {
            id: moreButton
            objectName: "cardMore"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            Accessible.name: "گزینه‌های بیشتر برای " + (card.entry.name || "")
            Accessible.role: Accessible.ButtonMenu
            onClicked: menu.popup(moreButton, 0, moreButton.height)
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "ellipsis"
                    size: 12
                    color: Theme.mutedForeground
                }
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.muted
            }
        }
    }

    // The update's entry, in the menu only while there is an update: an entry hidden in place
    // would still take the arrows and do nothing on Return.
    property MenuItem updateEntry: MenuItem {
        objectName: "cardUpdate"
        text: "به‌روزرسانی"
        onTriggered: card.updateApp()
    }
    function placeUpdateEntry() {
        let at = -1
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i) === card.updateEntry)
                at = i
        }
        if (card.hasUpdate && at < 0)
            menu.insertItem(2, card.updateEntry)
        else if (!card.hasUpdate && at >= 0)
            menu.takeItem(at)
    }
    onHasUpdateChanged: card.placeUpdateEntry()
    Component.onCompleted: card.placeUpdateEntry()

    Menu {
        id: menu
        objectName: "cardMenu"
        title: "گزینه‌های " + (card.entry.name || "")
        // Read by a screen reader as a menu named by its title.
        Binding {
            target: menu.contentItem ? menu.contentItem.parent : null
            property: "Accessible.name"
            value: menu.title
        }
        font: AppFont.regular(13)
        MenuItem {
            text: "باز کردن"
            onTriggered: card.openApp()
        }
        MenuItem {
            text: "نمایش در پوشه"
            onTriggered: card.revealApp()
        }
        MenuSeparator { Accessible.ignored: true }
        MenuItem {
            objectName: "cardUninstall"
            text: "حذف برنامه..."
            palette.windowText: Theme.danger
            onTriggered: card.uninstallApp()
        }
    }
}
