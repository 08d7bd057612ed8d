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
    color: palette.base

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    readonly property color mutedColor: palette.placeholderText
    readonly property color warningColor: "#d97706"
    readonly property color primaryColor: palette.highlight

    DownloadsPage {
        id: downloadsPage
        objectName: "downloadsPage"
        downloads: DownloadService
        appState: AppState
    }

    Component.onCompleted: downloadsPage.appeared()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + 44
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                x: 28
                y: 20
                width: scroller.width - 56
                spacing: 18

                // Header: title and summary, then the filter tabs and the more-menu.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        spacing: 2
                        Layout.alignment: Qt.AlignBottom
                        Label {
                            text: "دانلود‌ها"
                            textFormat: Text.PlainText
                            font.pixelSize: 24
                            font.bold: true
                        }
                        Label {
                            objectName: "downloadsSummary"
                            text: downloadsPage.summary
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: view.mutedColor
                        }
                    }

                    Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }

                    RowLayout {
                        spacing: 8
                        Layout.alignment: Qt.AlignBottom

                        RowLayout {
                            objectName: "downloadsFilterTabs"
                            Layout.preferredWidth: 380
                            spacing: 2
                            Repeater {
                                model: downloadsPage.tabs
                                delegate: AbstractButton {
                                    id: tab
                                    required property var modelData
                                    objectName: "filterTab_" + modelData.id
                                    Layout.fillWidth: true
                                    implicitHeight: 28
                                    checked: downloadsPage.filter === modelData.id
                                    onClicked: downloadsPage.filter = modelData.id
                                    contentItem: Label {
                                        text: tab.modelData.label
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                        font.pixelSize: 12
                                        font.bold: tab.checked
                                    }
                                    background: Rectangle {
                                        radius: 7
                                        color: tab.checked ? palette.button : "transparent"
                                        border.color: tab.checked ? palette.mid : "transparent"
                                    }
                                }
                            }
                        }

                        AbstractButton {
                            id: moreButton
                            objectName: "downloadsMoreMenu"
                            implicitWidth: 30
                            implicitHeight: 28
                            Accessible.name: "گزینه‌های بیشتر"
                            onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                            contentItem: Label {
                                text: "…"
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 13
                                font.bold: true
                            }
                            background: Rectangle { radius: 7; color: palette.alternateBase }
                        }
                    }
                }

                // Nothing under this filter.
                ColumnLayout {
                    objectName: "downloadsEmptyState"
                    visible: downloadsPage.isEmpty
                    Layout.fillWidth: true
                    Layout.topMargin: 80
                    Layout.bottomMargin: 80
                    spacing: 8

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "⭳"
                        font.pixelSize: 38
                        color: view.mutedColor
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: downloadsPage.emptyTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        visible: downloadsPage.filter === "all"
                        text: "برنامه‌ای پیدا کنید و «دریافت» را بزنید."
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: view.mutedColor
                    }
                    Button {
                        objectName: "goToStorefront"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        visible: downloadsPage.filter === "all"
                        highlighted: true
                        text: "رفتن به ویترین"
                        font.pixelSize: 12
                        font.bold: true
                        onClicked: AppState.select("discover")
                    }
                }

                Repeater {
                    model: downloadsPage.sections
                    delegate: DownloadSectionView {
                        required property var modelData
                        Layout.fillWidth: true
                        section: modelData
                        page: downloadsPage
                    }
                }
            }
        }

        // Footer: the folder and the free space on its volume.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            color: view.color

            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: palette.mid }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 28
                anchors.rightMargin: 28
                spacing: 10

                Label {
                    text: "پوشه:"
                    font.pixelSize: 11
                    color: view.mutedColor
                }
                Label {
                    objectName: "downloadsFolderPath"
                    Layout.maximumWidth: 360
                    text: downloadsPage.folderPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    LayoutMirroring.enabled: false
                    horizontalAlignment: Text.AlignLeft
                    font.pixelSize: 11
                    color: view.mutedColor
                }
                AbstractButton {
                    objectName: "changeFolder"
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: folderDialog.open()
                    contentItem: Label {
                        text: "تغییر"
                        font.pixelSize: 11
                        color: view.primaryColor
                    }
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "downloadsFreeSpace"
                    visible: text.length > 0
                    text: downloadsPage.freeSpaceText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: view.mutedColor
                }
            }
        }
    }

    Menu {
        id: moreMenu
        objectName: "downloadsMoreMenuPopup"

        MenuItem {
            text: "دانلود همزمان"
            enabled: false
        }
        MenuItem {
            objectName: "concurrency_0"
            text: downloadsPage.concurrencyChoices[0].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[0].value
            onTriggered: DownloadService.maxConcurrentDownloads = downloadsPage.concurrencyChoices[0].value
        }
        MenuItem {
            objectName: "concurrency_1"
            text: downloadsPage.concurrencyChoices[1].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[1].value
            onTriggered: DownloadService.maxConcurrentDownloads = downloadsPage.concurrencyChoices[1].value
        }
        MenuItem {
            objectName: "concurrency_2"
            text: downloadsPage.concurrencyChoices[2].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[2].value
            onTriggered: DownloadService.maxConcurrentDownloads = downloadsPage.concurrencyChoices[2].value
        }
        MenuItem {
            objectName: "concurrency_3"
            text: downloadsPage.concurrencyChoices[3].label
            checkable: true
            checked: DownloadService.maxConcurrentDownloads === downloadsPage.concurrencyChoices[3].value
            onTriggered: DownloadService.maxConcurrentDownloads = downloadsPage.concurrencyChoices[3].value
        }
        MenuSeparator {}
        MenuItem {
            text: "پاک کردن تکمیل‌شده‌ها از فهرست"
            onTriggered: downloadsPage.clearStates(["completed"])
        }
        MenuItem {
            text: "حذف ناموفق‌ها و لغوشده‌ها"
            onTriggered: downloadsPage.clearStates(["failed", "canceled"])
        }
        MenuSeparator {}
        MenuItem {
            text: "باز کردن پوشهٔ دانلود"
            onTriggered: downloadsPage.openDownloadsFolder()
        }
        MenuItem {
            text: "تغییر پوشهٔ دانلود…"
            onTriggered: folderDialog.open()
        }
    }

    FolderDialog {
        id: folderDialog
        currentFolder: DownloadService.downloadsFolder
        acceptLabel: "انتخاب"
        onAccepted: downloadsPage.chooseDownloadsFolder(selectedFolder)
    }
}
