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
    readonly property string state_: vm ? CatalogueText.collectionState(vm.isLoading, !!detail, vm.error !== "")
                                         : "nothing"
    CatalogueColors { id: colors }
    readonly property bool ready: !!vm && !vm.isLoading && (!!detail || vm.error !== "")

    Component.onCompleted: {
        if (vm)
            vm.load(false)
        if (detail)
            AppState.setNavigationTitle(detail.title, slug)
    }
    onDetailChanged: {
        if (detail)
            AppState.setNavigationTitle(detail.title, slug)
    }

    Rectangle {
        anchors.fill: parent
        color: colors.background
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 60
        boundsBehavior: Flickable.StopAtBounds
        clip: true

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
                Text {
                    objectName: "collectionTitle"
                    Layout.fillWidth: true
                    text: root.detail ? root.detail.title : "مجموعه"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: "Vazirmatn"
                    font.bold: true
                    font.pixelSize: 24
                    color: colors.foreground
                }
                Text {
                    Layout.fillWidth: true
                    visible: !!root.detail && !!root.detail.shortDescription
                    text: root.detail ? (root.detail.shortDescription ?? "") : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: "Vazirmatn"
                    font.pixelSize: 13
                    color: colors.mutedForeground
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "skeleton"
                spacing: 16
                Repeater {
                    model: 4
                    delegate: Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 72
                        radius: 14
                        color: colors.muted
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.topMargin: 16
                visible: root.state_ === "placeholder"
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: "این صفحه هنوز نرسیده است. دوباره امتحان کنید."
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font.family: "Vazirmatn"
                    font.pixelSize: 13
                    color: colors.mutedForeground
                }
                Button {
                    Layout.alignment: Qt.AlignHCenter
                    text: "تلاش دوباره"
                    font.family: "Vazirmatn"
                    onClicked: root.vm.load(true)
                }
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                Layout.bottomMargin: 24
                visible: root.state_ === "content" && !!root.detail.description
                text: root.detail ? (root.detail.description ?? "") : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.4
                font.family: "Vazirmatn"
                font.pixelSize: 14
                color: colors.mutedForeground
            }

            Rectangle {
                objectName: "collectionCard"
                Layout.fillWidth: true
                Layout.leftMargin: 32
                Layout.rightMargin: 32
                visible: root.state_ === "content"
                implicitHeight: rows.implicitHeight
                radius: 16
                color: colors.card
                border.color: colors.border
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

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: root.state_ === "content" && root.vm.posts.count === 0
                text: "هنوز برنامه‌ای به این مجموعه اضافه نشده."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.family: "Vazirmatn"
                font.pixelSize: 14
                color: colors.mutedForeground
            }
        }
    }
}
