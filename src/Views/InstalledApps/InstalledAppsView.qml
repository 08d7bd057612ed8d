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
    color: Theme.background

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    readonly property var sheet: installedPage.showingUpdate
    readonly property bool busy: InstalledAppsService.isScanning || InstalledAppsService.isCheckingUpdates
    // The first scan has ended (the page shows applications or its empty state).
    readonly property bool ready: installedPage.mainArea !== "placeholder"

    InstalledAppsPage {
        id: installedPage
        objectName: "installedAppsPage"
        installed: InstalledAppsService
        appState: AppState
    }

    // The number of updates on the updates tab: white on the primary colour.
    component CountBadge: Rectangle {
        id: badge
        property alias text: badgeText.text
        implicitWidth: badgeText.implicitWidth + 12
        implicitHeight: badgeText.implicitHeight + 2
        radius: height / 2
        color: Theme.primary
        AppText {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font: AppFont.bold(10)
            color: "white"
        }
    }

    // A text box of the toolbar: the search field and the check button share its look.
    component ToolbarBox: Rectangle {
        radius: 10
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    Flickable {
        id: scroller
        objectName: "installedScroller"
        anchors.fill: parent
        clip: true
        // Not read under the update sheet.
        ScreenReader.hidden: OnScreen.underCover
        contentWidth: width
        contentHeight: content.implicitHeight + 104
        boundsBehavior: Flickable.StopAtBounds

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
                    AppText {
                        text: "مدیریت برنامه‌ها"
                        textFormat: Text.PlainText
                        font: AppFont.bold(22)
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        color: Theme.foreground
                    }
                    AppText {
                        objectName: "installedSummary"
                        text: installedPage.summary
                        textFormat: Text.PlainText
                        font: AppFont.regular(11)
                        color: Theme.mutedForeground
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                ToolbarBox {
                    implicitWidth: searchRow.implicitWidth + 24
                    implicitHeight: searchRow.implicitHeight + 18
                    RowLayout {
                        id: searchRow
                        anchors.centerIn: parent
                        spacing: 8
                        SymbolIcon {
                            name: "magnifyingglass"
                            size: 13
                            color: Theme.mutedForeground
                        }
                        RTLAwareTextField {
                            objectName: "installedSearch"
                            Layout.preferredWidth: 200
                            placeholder: "جستجو در نصب‌شده‌ها"
                            font: AppFont.regular(12)
                            text: InstalledAppsService.searchQuery
                            onTextChanged: {
                                if (InstalledAppsService.searchQuery !== text)
                                    InstalledAppsService.searchQuery = text
                            }
                        }
                    }
                }
                AbstractButton {
                    id: checkButton
                    objectName: "checkUpdates"
                    Accessible.name: InstalledAppsService.isCheckingUpdates ? "بررسی…" : "بررسی به‌روزرسانی‌ها"
                    enabled: !view.busy
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 9
                    bottomPadding: 9
                    onClicked: installedPage.checkAll()
                    contentItem: RowLayout {
                        spacing: 6
                        Spinner {
                            visible: view.busy
                            size: 12
                            color: Theme.primary
                        }
                        SymbolIcon {
                            visible: !view.busy
                            name: "arrow.clockwise"
                            size: 13
                            color: Theme.foreground
                        }
                        AppText {
                            text: InstalledAppsService.isCheckingUpdates ? "بررسی…" : "بررسی به‌روزرسانی‌ها"
                            textFormat: Text.PlainText
                            font: AppFont.medium(12)
                            color: Theme.foreground
                        }
                    }
                    background: ToolbarBox {
                        opacity: checkButton.enabled ? 1 : 0.6
                    }
                }
            }

            // Tab bar.
            RowLayout {
                spacing: 6
                Repeater {
                    model: [
                        { id: "updates", label: "به‌روزرسانی‌ها", icon: "arrow.up.circle" },
                        { id: "installed", label: "نصب‌شده‌ها", icon: "checkmark.seal" }
                    ]
                    delegate: AbstractButton {
                        id: tabButton
                        required property var modelData
                        objectName: "installedTab_" + modelData.id
                        Accessible.name: tabButton.modelData.label
                        readonly property bool selected: installedPage.selectedTab === modelData.id
                        readonly property color tint: selected ? Theme.primary : Theme.mutedForeground
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 8
                        bottomPadding: 8
                        Accessible.selected: selected
                        onClicked: installedPage.selectedTab = modelData.id
                        contentItem: RowLayout {
                            spacing: 6
                            SymbolIcon {
                                name: tabButton.modelData.icon
                                size: 13
                                color: tabButton.tint
                            }
                            AppText {
                                text: tabButton.modelData.label
                                textFormat: Text.PlainText
                                font: AppFont.bold(12)
                                color: tabButton.tint
                            }
                            CountBadge {
                                objectName: "updatesBadge"
                                visible: tabButton.modelData.id === "updates" && installedPage.updates.length > 0
                                text: installedPage.updatesCountText.split(" ")[0]
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: tabButton.selected ? Theme.primarySofter : "transparent"
                            Behavior on color {
                                ColorAnimation {
                                    duration: 200
                                }
                            }
                        }
                    }
                }
            }

            // Main area: the skeleton while the first scan runs with nothing listed yet, and what it
            // waits for.
            SkeletonWaitWords {
                objectName: "installedWaitWords"
                visible: installedPage.mainArea === "placeholder"
                Layout.fillWidth: true
                text: "در انتظار فهرست برنامه‌های نصب‌شده…"
            }
            AppGridSkeleton {
                objectName: "installedPlaceholder"
                visible: installedPage.mainArea === "placeholder"
                Layout.fillWidth: true
                columns: 2
                rowCount: 4
            }
            ColumnLayout {
                objectName: "installedEmptyState"
                visible: installedPage.mainArea === "empty"
                Layout.fillWidth: true
                // Unbounded, so the content is centred across the page.
                Layout.maximumWidth: Infinity
                Layout.topMargin: 80
                Layout.bottomMargin: 80
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "app.dashed"
                    size: 34
                    color: Theme.mutedForeground
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "هیچ برنامه‌ای پیدا نشد"
                    textFormat: Text.PlainText
                    font: AppFont.medium(13)
                    color: Theme.mutedForeground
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
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "checkmark.seal.fill"
                    size: 40
                    color: Theme.success
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "همه‌ی برنامه‌ها به‌روز هستند"
                    textFormat: Text.PlainText
                    font: AppFont.bold(15)
                    color: Theme.foreground
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "هیچ به‌روزرسانی در حال حاضر در دسترس نیست."
                    textFormat: Text.PlainText
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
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
                        AppText {
                            text: "به‌روزرسانی‌های موجود"
                            Accessible.role: Accessible.Heading
                            textFormat: Text.PlainText
                            font: AppFont.bold(16)
                            color: Theme.foreground
                        }
                        AppText {
                            objectName: "updatesCount"
                            text: installedPage.updatesCountText
                            textFormat: Text.PlainText
                            font: AppFont.regular(11)
                            color: Theme.mutedForeground
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    AbstractButton {
                        id: updateAllButton
                        objectName: "updateAll"
                        Accessible.name: "به‌روزرسانی همه"
                        leftPadding: 14
                        rightPadding: 14
                        topPadding: 9
                        bottomPadding: 9
                        onClicked: installedPage.updateAll()
                        contentItem: RowLayout {
                            spacing: 6
                            SymbolIcon {
                                name: "arrow.down.to.line.compact"
                                size: 13
                                color: "white"
                            }
                            AppText {
                                text: "به‌روزرسانی همه"
                                textFormat: Text.PlainText
                                font: AppFont.medium(12)
                                color: "white"
                            }
                        }
                        background: Rectangle {
                            radius: 10
                            scale: updateAllButton.pressed ? 0.97 : 1
                            gradient: Gradient {
                                GradientStop {
                                    position: 0
                                    color: Theme.primary
                                }
                                GradientStop {
                                    position: 1
                                    color: Theme.alpha(Theme.primary, 0.85)
                                }
                            }
                        }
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
                    AppText {
                        text: "نصب‌شده‌ها"
                        Accessible.role: Accessible.Heading
                        textFormat: Text.PlainText
                        font: AppFont.bold(16)
                        color: Theme.foreground
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    AppText {
                        objectName: "installedCount"
                        text: installedPage.installedCountText
                        textFormat: Text.PlainText
                        font: AppFont.regular(11)
                        color: Theme.mutedForeground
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
            ColumnLayout {
                objectName: "installedTabEmpty"
                visible: installedPage.mainArea === "installed" && installedPage.upToDateApps.length === 0
                Layout.fillWidth: true
                // Unbounded, so the content is centred across the page.
                Layout.maximumWidth: Infinity
                Layout.topMargin: 60
                Layout.bottomMargin: 60
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "tray"
                    size: 28
                    color: Theme.mutedForeground
                }
                AppText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "هیچ برنامه‌ای پیدا نشد"
                    textFormat: Text.PlainText
                    font: AppFont.medium(13)
                    color: Theme.mutedForeground
                }
            }
        }
    }

    // The question before an application goes to the Trash.
    ConfirmSheet {
        readonly property var removal: installedPage.removal
        visible: removal.appId !== undefined
        title: removal.title || ""
        message: removal.message || ""
        confirmTitle: "حذف"
        onConfirmed: installedPage.confirmRemoval()
        onCanceled: installedPage.cancelRemoval()
    }

    // The update sheet over the page.
    UpdateModal {
        anchors.fill: parent
        visible: view.sheet.id !== undefined
        update: view.sheet
        alreadyDownloaded: installedPage.alreadyDownloadedPath.length > 0
        onDismiss: installedPage.sheetDismiss()
        onUpdateRequested: installedPage.sheetUpdate()
        onShowFile: installedPage.sheetShowFile()
    }
}
