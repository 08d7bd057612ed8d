pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The installed-apps page: toolbar with search and check, the updates and installed tabs with
// their cards, and the update sheet that opens by itself for a new update. Every rule lives in
// InstalledAppsPage.
Rectangle {
    id: view
    objectName: "installedAppsView"
    color: palette.base

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    readonly property color mutedColor: palette.placeholderText
    readonly property color successColor: "#16a34a"
    readonly property var sheet: installedPage.showingUpdate

    InstalledAppsPage {
        id: installedPage
        objectName: "installedAppsPage"
        installed: InstalledAppsService
        appState: AppState
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 104

        ColumnLayout {
            id: content
            x: 30
            y: 24
            width: scroller.width - 60
            spacing: 22

            // Toolbar.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    spacing: 2
                    Label {
                        text: "مدیریت برنامه‌ها"
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        font.bold: true
                    }
                    Label {
                        objectName: "installedSummary"
                        text: installedPage.summary
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: view.mutedColor
                    }
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    implicitWidth: 220
                    implicitHeight: 34
                    radius: 10
                    color: palette.alternateBase
                    border.color: palette.mid
                    TextField {
                        objectName: "installedSearch"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        placeholderText: "جستجو در نصب‌شده‌ها"
                        font.pixelSize: 12
                        horizontalAlignment: TextInput.AlignRight
                        background: null
                        text: InstalledAppsService.searchQuery
                        onTextEdited: InstalledAppsService.searchQuery = text
                    }
                }
                Button {
                    objectName: "checkUpdates"
                    enabled: !InstalledAppsService.isScanning && !InstalledAppsService.isCheckingUpdates
                    text: InstalledAppsService.isCheckingUpdates ? "بررسی…" : "بررسی به‌روزرسانی‌ها"
                    font.pixelSize: 12
                    onClicked: installedPage.checkAll()
                }
            }

            // Tab bar.
            RowLayout {
                spacing: 6
                Repeater {
                    model: [{ id: "updates", label: "به‌روزرسانی‌ها" }, { id: "installed", label: "نصب‌شده‌ها" }]
                    delegate: AbstractButton {
                        id: tabButton
                        required property var modelData
                        objectName: "installedTab_" + modelData.id
                        readonly property bool selected: installedPage.selectedTab === modelData.id
                        implicitWidth: implicitContentWidth + 28
                        implicitHeight: implicitContentHeight + 16
                        onClicked: installedPage.selectedTab = modelData.id
                        contentItem: RowLayout {
                                spacing: 6
                                Label {
                                    text: tabButton.modelData.label
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.bold: true
                                    color: tabButton.selected ? palette.highlight : view.mutedColor
                                }
                                Rectangle {
                                    visible: tabButton.modelData.id === "updates" && installedPage.updates.length > 0
                                    implicitWidth: 22
                                    implicitHeight: 16
                                    radius: height / 2
                                    color: palette.highlight
                                    Label {
                                        anchors.centerIn: parent
                                        text: installedPage.updatesCountText.split(" ")[0]
                                        font.pixelSize: 10
                                        font.bold: true
                                        color: "white"
                                    }
                                }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: tabButton.selected ? Qt.rgba(0.2, 0.4, 0.9, 0.12) : "transparent"
                        }
                    }
                }
            }

            // Main area.
            Label {
                objectName: "installedPlaceholder"
                visible: installedPage.mainArea === "placeholder"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 80
                text: "…"
                font.pixelSize: 24
                color: view.mutedColor
            }
            ColumnLayout {
                objectName: "installedEmptyState"
                visible: installedPage.mainArea === "empty" || (installedPage.mainArea === "installed" && installedPage.upToDateApps.length === 0)
                Layout.fillWidth: true
                Layout.topMargin: installedPage.mainArea === "empty" ? 80 : 60
                Layout.bottomMargin: installedPage.mainArea === "empty" ? 80 : 60
                spacing: 8
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "هیچ برنامه‌ای پیدا نشد"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: view.mutedColor
                }
            }

            // Updates tab.
            ColumnLayout {
                objectName: "allUpToDate"
                visible: installedPage.mainArea === "updates" && installedPage.updates.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 60
                Layout.bottomMargin: 60
                spacing: 10
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "✔"
                    font.pixelSize: 40
                    color: view.successColor
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "همه‌ی برنامه‌ها به‌روز هستند"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "هیچ به‌روزرسانی در حال حاضر در دسترس نیست."
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: view.mutedColor
                }
            }
            ColumnLayout {
                visible: installedPage.mainArea === "updates" && installedPage.updates.length > 0
                Layout.fillWidth: true
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Label {
                            text: "به‌روزرسانی‌های موجود"
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                            font.bold: true
                        }
                        Label {
                            objectName: "updatesCount"
                            text: installedPage.updatesCountText
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: view.mutedColor
                        }
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "updateAll"
                        highlighted: true
                        text: "به‌روزرسانی همه"
                        font.pixelSize: 12
                        onClicked: installedPage.updateAll()
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 14
                    rowSpacing: 12
                    Repeater {
                        model: installedPage.updates
                        delegate: InstalledAppCard {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            entry: modelData
                            hasUpdate: true
                            page: installedPage
                        }
                    }
                }
            }

            // Installed tab.
            ColumnLayout {
                visible: installedPage.mainArea === "installed" && installedPage.upToDateApps.length > 0
                Layout.fillWidth: true
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: "نصب‌شده‌ها"
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        text: installedPage.installedCountText
                        font.pixelSize: 11
                        color: view.mutedColor
                    }
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 14
                    rowSpacing: 12
                    Repeater {
                        model: installedPage.mainArea === "installed" ? installedPage.upToDateApps : []
                        delegate: InstalledAppCard {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 10
                            entry: modelData
                            hasUpdate: false
                            page: installedPage
                        }
                    }
                }
            }
        }
    }

    // The update sheet over the installedPage.
    Rectangle {
        objectName: "updateSheet"
        anchors.fill: parent
        visible: view.sheet.id !== undefined
        color: Qt.rgba(0, 0, 0, 0.55)

        MouseArea {
            anchors.fill: parent
            onClicked: installedPage.sheetDismiss()
        }

        Rectangle {
            anchors.centerIn: parent
            width: 380
            implicitHeight: sheetColumn.implicitHeight + 48
            height: implicitHeight
            radius: 16
            color: palette.base

            // A tap on the card itself does nothing.
            MouseArea { anchors.fill: parent }

            ColumnLayout {
                id: sheetColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 10

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "آپدیت جدید موجود است"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: palette.highlight
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.sheet.name ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: view.mutedColor
                }
                Label {
                    objectName: "sheetTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "نسخه " + (view.sheet.remoteVersion ?? "") + " منتشر شد!"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: true
                }
                Label {
                    objectName: "sheetStatus"
                    Layout.alignment: Qt.AlignHCenter
                    text: installedPage.alreadyDownloadedPath.length > 0 ? "فایل آپدیت قبلاً دانلود شده — آماده‌ی نصب است"
                                                                 : "آخرین نسخه برای دانلود آماده است"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: installedPage.alreadyDownloadedPath.length > 0 ? view.successColor : view.mutedColor
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    visible: (view.sheet.remoteFileSize ?? "").length > 0
                    text: "حجم دانلود: " + (view.sheet.remoteFileSize ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: view.mutedColor
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    spacing: 10
                    Button {
                        objectName: "sheetClose"
                        text: "بستن"
                        onClicked: installedPage.sheetDismiss()
                    }
                    Button {
                        objectName: "sheetPrimary"
                        highlighted: true
                        text: installedPage.alreadyDownloadedPath.length > 0 ? "نمایش فایل آپدیت" : "به‌روزرسانی کن"
                        onClicked: installedPage.alreadyDownloadedPath.length > 0 ? installedPage.sheetShowFile() : installedPage.sheetUpdate()
                    }
                }
            }
        }
    }
}
