pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The page of one editorial collection: header, description and a card of its items.
Item {
    id: root
    objectName: "collectionDetailView"
    property string slug
    readonly property CollectionDetailViewModel vm: DataStore.collection(slug)
    readonly property var detail: vm ? vm.detail : undefined
    // The service cannot be reached: a load under way shows the connection placeholder.
    readonly property bool serviceAway: ConnectionTexts.serviceAway(AppState.network.stateName)
    readonly property string state_: vm ? CatalogueText.collectionState(vm.isLoading, !!detail, vm.error !== "",
                                                                        serviceAway, placeholder.holding)
                                         : "nothing"
    readonly property bool ready: !!vm && !vm.isLoading && (!!detail || vm.error !== "")

    Component.onCompleted: {
        if (vm)
            vm.load(false)
        if (detail)
            AppState.setNavigationTitle(detail.title, slug)
    }
    // The service answers again while the load still waits on calls it took when it did not: the
    // connection placeholder shown over that load goes as the page shows it loading again, so the
    // page starts the load over itself instead of waiting those calls out.
    onServiceAwayChanged: if (!serviceAway && vm && vm.isLoading) vm.reload()
    onDetailChanged: {
        if (detail)
            AppState.setNavigationTitle(detail.title, slug)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CollectionGlowView {
        objectName: "collectionGlow"
        anchors.fill: parent
        url: root.detail ? (root.detail.thumbnail ?? "") : ""
        mirrored: root.LayoutMirroring.enabled
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 60
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 24
                Layout.bottomMargin: 24
                spacing: 4
                AppText {
                    objectName: "collectionTitle"
                    Layout.fillWidth: true
                    text: root.detail ? root.detail.title : "مجموعه"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font: AppFont.bold(24)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    color: Theme.foreground
                }
                AppText {
                    Layout.fillWidth: true
                    visible: !!root.detail && !!root.detail.shortDescription
                    text: root.detail ? (root.detail.shortDescription ?? "") : ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: AppFont.regular(13)
                    color: Theme.mutedForeground
                }
            }

            ColumnLayout {
                objectName: "collectionSkeleton"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "skeleton"
                spacing: 16
                SkeletonWaitWords {
                    objectName: "collectionWaitWords"
                    Layout.fillWidth: true
                    text: "در انتظار پاسخ سرور برای صفحه‌ی مجموعه…"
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
                objectName: "collectionPlaceholder"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 16
                visible: root.state_ === "placeholder"
                pageShown: root.state_ === "content"
                arrivalText: root.detail ? root.detail.title || "" : ""
                // Kept over the load it asks for.
                loading: root.vm.isLoading
                onRetry: root.vm.reload()
            }

            AppText {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.bottomMargin: 24
                visible: root.state_ === "content" && !!root.detail.description
                text: root.detail ? (root.detail.description ?? "") : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                lineHeight: descriptionMetrics.lineSpacing + 6
                lineHeightMode: Text.FixedHeight
                FontMetrics {
                    id: descriptionMetrics
                    font: AppFont.regular(14)
                }
                font: AppFont.regular(14)
                color: Theme.mutedForeground
            }

            Rectangle {
                objectName: "collectionCard"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "content"
                implicitHeight: rows.implicitHeight
                radius: 16
                color: Theme.card
                border.color: Theme.border
                border.width: 1
                clip: true
                ColumnLayout {
                    id: rows
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: root.vm ? root.vm.posts : null
                        delegate: CatalogueAppRow {
                            required property var record
                            required property int index
                            Layout.fillWidth: true
                            item: record
                            pieces: [CatalogueText.collectionSubtitle(record)]
                            showDivider: index < (root.vm ? root.vm.posts.count : 0) - 1
                            onTapped: CatalogueText.openItem(AppState, record)
                            onDownload: AppState.requestDownload(record, undefined)
                        }
                    }
                }
            }

            AppText {
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: root.state_ === "content" && root.vm.posts.count === 0
                text: "هنوز برنامه‌ای به این مجموعه اضافه نشده."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: AppFont.regular(14)
                color: Theme.mutedForeground
            }
        }
    }
}
