import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The search overlay: a dimmed window with the query capsule, the filter buttons and the
// results panel, driven from the keyboard (the overlay's key table lives in SearchOverlay).
Item {
    id: root
    objectName: "searchView"

    signal closed()

    readonly property SearchOverlay overlay: search

    SearchOverlay {
        id: search
        // The window removes the overlay on a later turn, never inside its own handler.
        onClosed: closeLater.start()
        onSelectedIndexChanged: {
            if (search.scrollOnSelect) {
                search.scrollOnSelect = false
                resultList.positionViewAtIndex(search.selectedIndex, ListView.Contain)
            }
        }
    }

    Timer {
        id: closeLater
        interval: 0
        onTriggered: root.closed()
    }

    // The scrim: a click closes the overlay.
    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.16)
        TapHandler {
            onTapped: search.close()
        }
    }

    component Glass: Rectangle {
        color: Qt.rgba(1, 1, 1, 0.94)
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
    }

    component Hint: RowLayout {
        id: hint
        property string key
        property string label
        spacing: 5
        Rectangle {
            implicitWidth: Math.max(18, keyText.implicitWidth + 10)
            implicitHeight: 16
            radius: 4
            color: "#f3f4f6"
            Label {
                id: keyText
                anchors.centerIn: parent
                text: hint.key
                LayoutMirroring.enabled: false
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: "#6b7280"
            }
        }
        Label {
            text: hint.label
            font.pixelSize: 11
            color: "#6b7280"
        }
    }

    component Message: ColumnLayout {
        id: message
        property string title
        property string detail
        spacing: 6
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: message.title
            font.pixelSize: 13
            font.bold: true
            color: "#111827"
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: message.detail
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#6b7280"
        }
    }

    ColumnLayout {
        id: column
        objectName: "searchColumn"
        width: 720
        anchors.horizontalCenter: parent.horizontalCenter
        y: 104
        spacing: 10
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // Clicks on the column do not reach the scrim.
        TapHandler {}

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Glass {
                objectName: "capsule"
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 28

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    spacing: 12

                    Label {
                        text: "\u2315"
                        font.pixelSize: 19
                        color: "#6b7280"
                    }
                    TextField {
                        id: queryField
                        objectName: "queryField"
                        Layout.fillWidth: true
                        placeholderText: search.placeholder
                        text: search.vm.query
                        font.pixelSize: 19
                        background: Item {}
                        onTextEdited: search.vm.query = text
                        onAccepted: search.openSelected()
                    }
                    BusyIndicator {
                        objectName: "capsuleSpinner"
                        visible: search.spinnerVisible
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    AbstractButton {
                        objectName: "clearButton"
                        visible: search.vm.query.length > 0
                        Accessible.name: "پاک کردن"
                        onClicked: search.vm.query = ""
                        contentItem: Label { text: "\u2715"; font.pixelSize: 13; color: "#6b7280" }
                    }
                }
            }

            Glass {
                objectName: "filterRow"
                implicitWidth: filters.implicitWidth + 16
                implicitHeight: filters.implicitHeight + 16
                radius: 28

                Row {
                    id: filters
                    anchors.centerIn: parent
                    spacing: 4
                    Repeater {
                        model: search.filters
                        delegate: AbstractButton {
                            id: filterButton
                            required property var modelData
                            readonly property bool selected: search.filter === modelData.id
                            objectName: "filter_" + modelData.id
                            width: 40
                            height: 40
                            ToolTip.visible: filterButton.hovered
                            ToolTip.text: modelData.title
                            Accessible.name: modelData.title
                            onClicked: search.filter = modelData.id
                            background: Rectangle {
                                radius: 20
                                color: filterButton.selected ? "#4f46e5" : "transparent"
                            }
                            contentItem: Label {
                                text: filterButton.modelData.title.charAt(0)
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: filterButton.selected ? "white" : "#111827"
                            }
                        }
                    }
                }
            }
        }

        Glass {
            id: panel
            objectName: "panel"
            Layout.fillWidth: true
            visible: search.panel !== "none"
            implicitHeight: body.implicitHeight
            radius: 22
            clip: true

            ColumnLayout {
                id: body
                width: parent.width
                spacing: 0

                // Recent searches.
                ColumnLayout {
                    objectName: "recentList"
                    visible: search.panel === "recents"
                    Layout.fillWidth: true
                    Layout.margins: 8
                    spacing: 2
                    Label {
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        text: "جستجو‌های اخیر"
                        font.pixelSize: 11
                        font.bold: true
                        color: "#6b7280"
                    }
                    Repeater {
                        model: search.recents
                        delegate: AbstractButton {
                            id: recentRow
                            required property string modelData
                            objectName: "recent_" + modelData
                            Layout.fillWidth: true
                            implicitHeight: 36
                            onClicked: search.pickRecent(modelData)
                            background: Item {}
                            contentItem: RowLayout {
                                spacing: 10
                                Label { Layout.leftMargin: 14; Layout.rightMargin: 14; text: "\u21BA"; font.pixelSize: 13; color: "#6b7280" }
                                Label {
                                    text: recentRow.modelData
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: "#111827"
                                }
                                Item { Layout.fillWidth: true }
                                AbstractButton {
                                    Layout.leftMargin: 14
                                    Accessible.name: "حذف از جستجو‌های اخیر"
                                    onClicked: search.removeRecent(recentRow.modelData)
                                    contentItem: Label { text: "\u2715"; font.pixelSize: 10; font.bold: true; color: "#6b7280" }
                                }
                            }
                        }
                    }
                }

                // The first search of the overlay.
                RowLayout {
                    objectName: "loadingRow"
                    visible: search.panel === "loading"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 26
                    Layout.bottomMargin: 26
                    spacing: 8
                    BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: parent.visible }
                    Label { text: "در حال جستجو…"; font.pixelSize: 13; color: "#6b7280" }
                }

                Message {
                    objectName: "emptyMessage"
                    visible: search.panel === "empty" || search.panel === "emptyFilter" || search.panel === "error"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    Layout.bottomMargin: search.panel === "error" ? 10 : 28
                    title: search.panel === "empty" ? "نتیجه‌ای یافت نشد"
                         : search.panel === "emptyFilter" ? search.emptyFilterTitle : "ارتباط با سرور برقرار نشد"
                    detail: search.panel === "empty" ? "کلمهٔ دیگری را امتحان کنید"
                          : search.panel === "emptyFilter" ? "دستهٔ دیگری را انتخاب کنید" : search.vm.errorText
                }
                Button {
                    objectName: "retryButton"
                    visible: search.panel === "error"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 18
                    text: "تلاش دوباره"
                    highlighted: true
                    onClicked: search.vm.retry()
                }

                // The results and the key hints.
                ListView {
                    id: resultList
                    objectName: "resultList"
                    visible: search.panel === "results"
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? Math.min(440, contentHeight + 16) : 0
                    topMargin: 8
                    bottomMargin: 8
                    leftMargin: 8
                    rightMargin: 8
                    clip: true
                    spacing: 2
                    cacheBuffer: 200
                    model: search.rows
                    boundsBehavior: Flickable.StopAtBounds

                    delegate: Column {
                        id: entry
                        required property var modelData
                        required property int index
                        readonly property bool selected: modelData.index === search.selectedIndex
                        width: ListView.view.width - 16
                        spacing: 0

                        Label {
                            visible: entry.modelData.header.length > 0
                            leftPadding: 14
                            rightPadding: 14
                            topPadding: entry.modelData.firstSection ? 4 : 10
                            bottomPadding: 2
                            text: entry.modelData.header
                            font.pixelSize: 11
                            font.bold: true
                            color: "#6b7280"
                        }
                        AbstractButton {
                            id: rowButton
                            objectName: "result_" + entry.modelData.index
                            width: parent.width
                            height: entry.modelData.isTopHit ? 76 : 44
                            hoverEnabled: true
                            onHoveredChanged: if (rowButton.hovered) search.hover(entry.modelData.index)
                            onClicked: search.open(entry.modelData.index)
                            background: Rectangle {
                                radius: entry.modelData.isTopHit ? 14 : 10
                                color: entry.selected ? "#4f46e5" : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: entry.modelData.isTopHit ? 14 : 11
                                Rectangle {
                                    Layout.leftMargin: 12
                                    Layout.rightMargin: 12
                                    implicitWidth: entry.modelData.isTopHit ? 52 : 30
                                    implicitHeight: implicitWidth
                                    radius: entry.modelData.isTopHit ? 12 : 7
                                    color: "#e5e7eb"
                                }
                                ColumnLayout {
                                    spacing: 3
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: entry.modelData.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: entry.modelData.isTopHit ? 16 : 13
                                        font.bold: entry.modelData.isTopHit
                                        color: entry.selected ? "white" : "#111827"
                                    }
                                    Label {
                                        visible: entry.modelData.isTopHit
                                        text: entry.modelData.detail
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        color: entry.selected ? Qt.rgba(1, 1, 1, 0.85) : "#6b7280"
                                    }
                                }
                                Label {
                                    visible: !entry.modelData.isTopHit
                                    Layout.leftMargin: 12
                                    text: entry.modelData.detail
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    color: entry.selected ? Qt.rgba(1, 1, 1, 0.85) : "#6b7280"
                                }
                                Button {
                                    objectName: "topHitDownload"
                                    visible: entry.modelData.isTopHit && !entry.modelData.isContent
                                    Layout.leftMargin: 12
                                    text: "دریافت"
                                    font.pixelSize: 12
                                    font.bold: true
                                    onClicked: search.download(entry.modelData.index)
                                }
                            }
                        }
                        Component.onCompleted: search.vm.loadMoreIfNeeded(entry.modelData.id)
                    }

                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: search.vm.isLoadingMore ? 40 : 0
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: search.vm.isLoadingMore
                            running: visible
                            width: 18
                            height: 18
                        }
                    }
                }

                RowLayout {
                    objectName: "hintsBar"
                    visible: search.panel === "results"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    spacing: 16
                    Hint { key: "↵"; label: search.openHint }
                    Hint { visible: search.downloadHint; key: "Ctrl ↵"; label: "دریافت" }
                    Hint { key: "↑↓"; label: "انتخاب" }
                    Hint { key: "⇥"; label: "دسته بعدی" }
                    Item { Layout.fillWidth: true }
                    Hint { key: "esc"; label: "بستن" }
                }
            }
        }
    }

    Component.onCompleted: {
        search.appear(Window.window)
        queryField.forceActiveFocus()
    }
    Component.onDestruction: search.disappear()
}
