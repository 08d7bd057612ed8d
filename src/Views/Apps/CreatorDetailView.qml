pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The page of one creator: a header card with logo, name and website, then the creator's items
// in pages.
Item {
    id: root
    objectName: "creatorDetailView"
    property string slug
    readonly property CreatorDetailViewModel vm: DataStore.creator(slug)
    readonly property var creator: vm ? vm.creator : undefined
    readonly property int itemCount: vm ? vm.items.count : 0
    // The service cannot be reached: a load under way shows the connection placeholder.
    readonly property bool serviceAway: ConnectionTexts.serviceAway(AppState.network.stateName)
    readonly property string state_: vm ? CatalogueText.creatorState(vm.isLoading, itemCount, vm.error !== "",
                                                                     serviceAway, placeholder.holding)
                                        : "empty"
    readonly property string website: creator ? CatalogueText.websiteURL(creator.url) : ""
    readonly property bool ready: !!vm && !vm.isLoading && (!!creator || vm.error !== "")

    Component.onCompleted: {
        if (vm)
            vm.load(false)
        if (creator)
            AppState.setNavigationTitle(creator.title, slug)
    }
    // The service answers again while the load still waits on calls it took when it did not: the
    // connection placeholder shown over that load goes as the page shows it loading again, so the
    // page starts the load over itself instead of waiting those calls out.
    onServiceAwayChanged: if (!serviceAway && vm && vm.isLoading) vm.reload()
    // The next page once the last loaded row is on screen.
    function pageIfAtEnd() {
        if (!vm || state_ !== "rows" || itemCount === 0)
            return
        const lastRowTop = card.y + card.height - 80
        if (list.contentY + list.height >= lastRowTop)
            vm.loadMoreIfNeeded(Number(Object(vm.items.get(itemCount - 1)).id))
    }
    onItemCountChanged: pageIfAtEnd()

    onCreatorChanged: {
        if (creator)
            AppState.setNavigationTitle(creator.title, slug)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // A scrolling column, not a list view: an item view cannot create a header or footer from
    // a file whose components are bound (Qt 6.4), which fails the whole page's creation. Rows
    // are built as their pages arrive; the next page is asked for when the last row comes into
    // view.
    Flickable {
        id: list
        objectName: "creatorList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOff
        }
        contentWidth: width
        contentHeight: page.implicitHeight
        onContentYChanged: root.pageIfAtEnd()
        onHeightChanged: root.pageIfAtEnd()

        ColumnLayout {
            id: page
            width: list.width
            spacing: 0

            Rectangle {
                objectName: "creatorHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                implicitHeight: headerRow.implicitHeight + 40
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                border.width: 1

                RowLayout {
                    id: headerRow
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 18

                    Rectangle {
                        implicitWidth: 84
                        implicitHeight: 84
                        radius: 42
                        color: Theme.surfaceElevated
                        border.color: Theme.borderHover
                        border.width: 1.5
                        RemoteImage {
                            objectName: "creatorLogo"
                            anchors.fill: parent
                            anchors.margins: 1.5
                            radius: width / 2
                            visible: !!root.creator && !!root.creator.logo
                            url: root.creator ? (root.creator.logo ?? "") : ""
                            placeholderColor: Theme.surfaceElevated
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: !root.creator || !root.creator.logo
                            name: "person.crop.circle.fill"
                            size: 44
                            color: Theme.mutedForeground
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppText {
                            objectName: "creatorTitle"
                            Layout.fillWidth: true
                            text: root.creator ? root.creator.title : root.slug
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                            font: AppFont.bold(24)
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            color: Theme.foreground
                        }
                        RowLayout {
                            spacing: 10
                            Rectangle {
                                objectName: "creatorWebsiteLink"
                                visible: root.website !== ""
                                implicitWidth: linkRow.implicitWidth + 20
                                implicitHeight: linkRow.implicitHeight + 10
                                radius: height / 2
                                color: Theme.primarySofter
                                RowLayout {
                                    id: linkRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    SymbolIcon {
                                        name: "globe"
                                        size: 11
                                        color: Theme.primary
                                    }
                                    AppText {
                                        text: "وب‌سایت سازنده"
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignLeft
                                        font: AppFont.medium(12)
                                        color: Theme.primary
                                    }
                                }
                                activeFocusOnTab: visible
                                Accessible.role: Accessible.Link
                                Accessible.name: "وب‌سایت سازنده"
                                Accessible.onPressAction: CatalogueText.openWebsite(AppState, root.website)
                                Keys.onSpacePressed: CatalogueText.openWebsite(AppState, root.website)
                                Keys.onReturnPressed: CatalogueText.openWebsite(AppState, root.website)
                                Keys.onEnterPressed: CatalogueText.openWebsite(AppState, root.website)
                                TapHandler {
                                    onTapped: CatalogueText.openWebsite(AppState, root.website)
                                }
                                HoverHandler {
                                    cursorShape: Qt.PointingHandCursor
                                }
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "creatorSkeleton"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "skeleton"
                spacing: 16
                SkeletonWaitWords {
                    objectName: "creatorWaitWords"
                    Layout.fillWidth: true
                    text: "در انتظار پاسخ سرور برای صفحه‌ی سازنده…"
                }
                Repeater {
                    model: 4
                    delegate: SkeletonBlock {
                        Layout.fillWidth: true
                        blockHeight: 72
                        cornerRadius: 14
                    }
                }
            }

            ConnectionPlaceholder {
                id: placeholder
                objectName: "creatorPlaceholder"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 16
                visible: root.state_ === "placeholder"
                pageShown: !!root.creator && root.state_ !== "placeholder" && root.state_ !== "skeleton"
                arrivalText: root.creator ? root.creator.title || "" : ""
                // Kept over the load it asks for.
                loading: root.vm.isLoading
                onRetry: root.vm.reload()
            }

            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: root.state_ === "empty"
                text: "برنامه‌ای از این سازنده ثبت نشده است."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: AppFont.regular(14)
                color: Theme.mutedForeground
            }

            Item {
                id: card
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "rows"
                implicitHeight: rowsColumn.implicitHeight
                onImplicitHeightChanged: root.pageIfAtEnd()

                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Theme.card
                    border.color: Theme.border
                    border.width: 1
                }
                ColumnLayout {
                    id: rowsColumn
                    x: 1
                    width: parent.width - 2
                    spacing: 0
                    Repeater {
                        model: root.state_ === "rows" ? root.vm.items : null
                        delegate: CatalogueAppRow {
                            required property var record
                            required property int index
                            Layout.fillWidth: true
                            item: record
                            pieces: CatalogueText.creatorPieces(record)
                            showDivider: index < root.itemCount - 1
                            onTapped: CatalogueText.openItem(AppState, record)
                            onDownload: AppState.requestDownload(record, undefined)
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: (root.vm && root.vm.isLoadingMore ? 36 + 24 : 0) + 60
                Spinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 18
                    size: 20
                    color: Theme.primary
                    visible: !!root.vm && root.vm.isLoadingMore
                }
            }
        }
    }
}
