pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Reveziz

// The downloads page: summary, filter tabs with counts, sections of rows, and the footer with
// the downloads folder and its free space. Every rule lives in DownloadsPage.
Rectangle {
    id: view
    objectName: "downloadsView"
    color: Theme.background

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    DownloadsPage {
        id: downloadsPage
        objectName: "downloadsPage"
        downloads: DownloadService
        appState: AppState
    }

    Component.onCompleted: {
        downloadsPage.appeared()
        // While the pointer is over the list (aiming at something, or resting there), what it is
        // over keeps its place; rows move once it leaves the list or after a click. Tab walks the
        // rows in their order on the page.
        downloadsPage.watchList(scroller)
    }

    // A concurrency entry chosen: its limit is the one in force, and its tick says so again (the
    // menu's own toggle would untick the limit already chosen).
    function chooseLimit(entry: MenuItem, choice: int) {
        const limit = downloadsPage.concurrencyChoices[choice].value
        DownloadService.maxConcurrentDownloads = limit
        entry.checked = Qt.binding(() => DownloadService.maxConcurrentDownloads === limit)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: title and summary, then the filter tabs and the more-menu. It stays while the
        // list scrolls.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 12

            ColumnLayout {
                spacing: 2
                Layout.alignment: Qt.AlignBottom
                AppText {
                    text: "دانلود‌ها"
                    textFormat: Text.PlainText
                    font: AppFont.bold(24)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: Theme.foreground
                }
                AppText {
                    objectName: "downloadsSummary"
                    text: downloadsPage.summary
                    textFormat: Text.PlainText
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
            }

            Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }

            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignBottom

                SegmentedTabs {
                    objectName: "downloadsFilterTabs"
                    Layout.preferredWidth: 380
                    options: downloadsPage.tabs
                    selection: downloadsPage.filter
                    onSelected: value => downloadsPage.filter = value
                }

                AbstractButton {
                    id: moreButton
                    objectName: "downloadsMoreMenu"
                    implicitWidth: 30
                    implicitHeight: 28
                    Accessible.name: "گزینه‌های بیشتر"
                    onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "ellipsis"
                            size: 13
                            color: Theme.foreground
                        }
                    }
                    background: Rectangle {
                        radius: 7
                        color: Theme.muted
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The sections' rows, one list: only the rows in view (and a few beyond) have
            // delegates, so a long history costs no more than a short one. A row keeps its
            // delegate while its item stays (the rows are kept by id).
            ListView {
                id: scroller
                objectName: "downloadsList"
                anchors.fill: parent
                clip: true
                model: downloadsPage.rows
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: 24
                // Made a little ahead of the view, so that Tab always finds the next row's
                // controls; the one it focuses is scrolled into view.
                cacheBuffer: 240
                // Up and Down are not the list's: the keyboard moves among the rows' controls. No
                // row is the list's current one (it would keep its delegate out of view).
                keyNavigationEnabled: false
                currentIndex: -1
                Accessible.role: Accessible.List
                Accessible.name: "دانلود‌ها"
                ScrollBar.vertical: ScrollBar {}

                delegate: DownloadListEntry {
                    x: 28
                    width: scroller.width - 56
                    page: downloadsPage
                }

                // A row went with the focus on its control: the row now in its place takes it.
                Connections {
                    target: downloadsPage
                    function onRowFocusWanted(row: int, action: string) {
                        scroller.forceLayout()
                        scroller.positionViewAtIndex(row, ListView.Contain)
                        const entry = scroller.itemAtIndex(row) as DownloadListEntry
                        if (entry)
                            entry.takeFocus(action)
                    }
                    // The only row went: the empty page's title takes the focus, where the next
                    // Tab goes on within the page (the list alone would keep it, unseen).
                    function onEmptyFocusWanted() {
                        emptyTitle.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
            }

            // Nothing under this filter.
            ColumnLayout {
                objectName: "downloadsEmptyState"
                visible: downloadsPage.isEmpty
                x: 28
                y: 18 + 80
                width: parent.width - 56
                spacing: 8

                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "arrow.down.circle"
                    size: 38
                    color: Theme.mutedForeground
                }
                // A heading: it holds the focus once the only row went, ringed and read. Being no
                // Tab stop, it moves Tab and Backtab on from its own place itself (the window
                // would start over at the sidebar).
                AppText {
                    id: emptyTitle
                    objectName: "downloadsEmptyTitle"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    Layout.alignment: Qt.AlignHCenter
                    text: downloadsPage.emptyTitle
                    textFormat: Text.PlainText
                    font: AppFont.bold(15)
                    color: Theme.foreground
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    visible: downloadsPage.filter === "all"
                    text: "برنامه‌ای پیدا کنید و «دریافت» را بزنید."
                    textFormat: Text.PlainText
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
                AbstractButton {
                    id: storefrontButton
                    objectName: "goToStorefront"
                    Accessible.name: "رفتن به ویترین"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    visible: downloadsPage.filter === "all"
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 5
                    bottomPadding: 5
                    onClicked: AppState.select("discover")
                    contentItem: AppText {
                        text: "رفتن به ویترین"
                        textFormat: Text.PlainText
                        font: AppFont.bold(12)
                        color: "white"
                    }
                    background: Rectangle {
                        radius: 6
                        color: storefrontButton.pressed ? Qt.darker(Theme.primary, 1.1) : Theme.primary
                    }
                }
            }

        }

        // Footer: the folder and the free space on its volume.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            color: view.color

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Theme.border
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 28
                anchors.rightMargin: 28
                spacing: 10

                AppText {
                    text: "پوشه:"
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                }
                AppText {
                    objectName: "downloadsFolderPath"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "پوشه‌ی دانلود: " + text
                    Layout.maximumWidth: 360
                    text: downloadsPage.folderPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    LayoutMirroring.enabled: false
                    horizontalAlignment: Text.AlignLeft
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                }
                AbstractButton {
                    objectName: "changeFolder"
                    Accessible.name: "تغییر پوشه‌ی دانلود"
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: folderDialog.open()
                    contentItem: AppText {
                        text: "تغییر"
                        font: AppFont.regular(11)
                        color: Theme.primary
                    }
                }
                Item { Layout.fillWidth: true }
                AppText {
                    objectName: "downloadsFreeSpace"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text.length > 0
                    text: downloadsPage.freeSpaceText
                    textFormat: Text.PlainText
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                }
            }
        }
    }

    Menu {
        id: moreMenu
        objectName: "downloadsMoreMenuPopup"
        title: "گزینه‌های بیشتر"
        // Read by a screen reader as a menu named by its title.
        Binding {
            target: moreMenu.contentItem ? moreMenu.contentItem.parent : null
            property: "Accessible.name"
            value: moreMenu.title
        }
        font: AppFont.regular(13)

        MenuItem {
            text: "دانلود هم‌زمان"
            enabled: false
        }
        MenuItem {
            id: limit0
            objectName: "concurrency_0"
            text: downloadsPage.concurrencyChoices[0].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[0].value
            onTriggered: view.chooseLimit(limit0, 0)
        }
        MenuItem {
            id: limit1
            objectName: "concurrency_1"
            text: downloadsPage.concurrencyChoices[1].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[1].value
            onTriggered: view.chooseLimit(limit1, 1)
        }
        MenuItem {
            id: limit2
            objectName: "concurrency_2"
            text: downloadsPage.concurrencyChoices[2].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[2].value
            onTriggered: view.chooseLimit(limit2, 2)
        }
        MenuItem {
            id: limit3
            objectName: "concurrency_3"
            text: downloadsPage.concurrencyChoices[3].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[3].value
            onTriggered: view.chooseLimit(limit3, 3)
        }
        MenuSeparator { Accessible.ignored: true }
        MenuItem {
            text: "پاک کردن تکمیل‌شده‌ها از فهرست"
            onTriggered: downloadsPage.clearStates(["completed"])
        }
        MenuItem {
            text: "حذف ناموفق‌ها و لغوشده‌ها"
            onTriggered: downloadsPage.clearStates(["failed", "canceled"])
        }
        MenuSeparator { Accessible.ignored: true }
        MenuItem {
            text: "باز کردن پوشه‌ی دانلود"
            onTriggered: downloadsPage.openDownloadsFolder()
        }
        MenuItem {
            text: "تغییر پوشه‌ی دانلود…"
            onTriggered: folderDialog.open()
        }
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: "انتخاب پوشه‌ی دانلود"
        currentFolder: DownloadService.downloadsFolder
        acceptLabel: "انتخاب"
        onAccepted: downloadsPage.chooseDownloadsFolder(selectedFolder)
    }
}
