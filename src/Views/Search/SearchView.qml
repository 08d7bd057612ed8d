pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The search overlay: a dimmed window with the query capsule, the filter buttons and the
// results panel, driven from the keyboard (the overlay's key table lives in SearchOverlay).
Item {
    id: root
    objectName: "searchView"
    Accessible.role: Accessible.Dialog
    Accessible.name: "جستجو"

    signal closed()

    readonly property SearchOverlay overlay: search
    // A search is under way (the screenshot runner waits for its answer).
    readonly property bool busy: search.spinnerVisible

    SearchOverlay {
        id: search
        // The window removes the overlay on a later turn, never inside its own handler.
        onClosed: closeLater.start()
        // The focus stays in the query field: a reader is told how many hits came and which
        // filter Tab chose, and pointed at the hit the arrows choose.
        onAnnouncement: text => announcer.say(text)
        onChosenByKeys: index => {
            const entry = resultList.itemAtIndex(index)
            if (entry)
                ScreenReader.pointAt(entry.hit)
        }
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

    // Where the pointer rests as the overlay comes, so that the rows that then come under it do
    // not take it for a move.
    HoverHandler {
        onPointChanged: if (hovered) search.pointerSeen(point.scenePosition)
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

    // The frosted surface of the overlay's floating pieces: a nearly opaque popover fill with a
    // sheen at the top, a light inner border and a soft shadow.
    component Glass: Item {
        id: glass
        property real radius: 22
        default property alias content: holder.data

        Rectangle {
            z: -2
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: -14
            anchors.leftMargin: -4
            anchors.rightMargin: -4
            radius: glass.radius + 4
            color: Qt.rgba(0, 0, 0, 0.1)
        }
        Rectangle {
            id: fill
            anchors.fill: parent
            radius: glass.radius
            color: Theme.alpha(Theme.popover, 0.97)
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.alpha(Qt.lighter(Theme.popover, Theme.dark ? 1.35 : 1.0), 0.97) }
                GradientStop { position: 0.5; color: Theme.alpha(Theme.popover, 0.97) }
            }
        }
        Item {
            id: holder
            anchors.fill: parent
        }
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
            color: Theme.muted
            // The key is drawn, not read: the hint's words say what it does.
            Label {
                id: keyText
                objectName: "keyCap"
                anchors.centerIn: parent
                ScreenReader.hidden: true
                textFormat: Text.PlainText
                text: hint.key
                LayoutMirroring.enabled: false
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: Theme.mutedForeground
            }
        }
        Label {
            textFormat: Text.PlainText
            text: hint.label
            font: AppFont.regular(11)
            color: Theme.mutedForeground
        }
    }

    component Message: ColumnLayout {
        id: message
        property string icon
        property string title
        property string detail
        spacing: 6
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: message.icon
            size: 24
            color: Theme.mutedForeground
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: message.title
            textFormat: Text.PlainText
            font: AppFont.bold(13)
            color: Theme.foreground
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: message.detail
            textFormat: Text.PlainText
            font: AppFont.regular(11)
            color: Theme.mutedForeground
        }
    }

    // Under the overlay's floating pieces: clicks on them, and between them, never reach the
    // scrim, and the focus returns where it was when the overlay goes. Tab and Escape belong to
    // the overlay's own key table.
    ModalCard {
        objectName: "searchCard"
        anchors.fill: column
        title: "جستجو"
        cyclesTab: false
        closesOnEscape: false
        // The query field takes the focus itself.
        focusesFirstControl: false
        Accessible.ignored: true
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

                    SymbolIcon {
                        name: "magnifyingglass"
                        size: 19
                        color: Theme.mutedForeground
                    }
                    RTLAwareTextField {
                        id: queryField
                        objectName: "queryField"
                        Layout.fillWidth: true
                        placeholder: search.placeholder
                        font: Qt.font({ family: "Vazirmatn", pixelSize: 19 })
                        becomeFirstResponder: true
                        verticalNudge: 4
                        onTextChanged: if (search.vm.query !== text) search.vm.query = text
                        onSubmitted: search.openSelected()
                    }
                    // The query as the view model holds it (a recent search, the clear button, Escape).
                    Binding {
                        target: queryField
                        property: "text"
                        value: search.vm.query
                    }
                    Spinner {
                        objectName: "capsuleSpinner"
                        visible: search.spinnerVisible
                        size: 16
                        color: Theme.mutedForeground
                    }
                    AbstractButton {
                        objectName: "clearButton"
                        visible: search.vm.query.length > 0
                        implicitWidth: 18
                        implicitHeight: 18
                        Accessible.name: "پاک کردن"
                        onClicked: search.vm.query = ""
                        contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 15; color: Theme.mutedForeground }
                        background: Item {}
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
                            hoverEnabled: true
                            scale: pressed ? 0.96 : 1
                            ToolTip.visible: filterButton.hovered
                            ToolTip.text: modelData.title
                            ToolTip.delay: 500
                            Accessible.name: modelData.title
                            Accessible.selected: selected
                            onClicked: search.filter = modelData.id
                            background: Rectangle {
                                radius: 20
                                color: filterButton.selected ? Theme.primary : "transparent"
                            }
                            contentItem: Item {
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    name: filterButton.modelData.icon
                                    size: 15
                                    color: filterButton.selected ? "white" : Theme.foreground
                                }
                            }
                            Behavior on scale { NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }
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
                        font: AppFont.bold(11)
                        color: Theme.mutedForeground
                    }
                    Repeater {
                        model: search.recents
                        delegate: AbstractButton {
                            id: recentRow
                            required property string modelData
                            objectName: "recent_" + modelData
                            Accessible.name: recentRow.modelData
                            Layout.fillWidth: true
                            implicitHeight: 36
                            onClicked: search.pickRecent(modelData)
                            background: Item {}
                            contentItem: RowLayout {
                                spacing: 10
                                SymbolIcon {
                                    Layout.rightMargin: 14
                                    name: "clock.arrow.circlepath"
                                    size: 13
                                    color: Theme.mutedForeground
                                }
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    Layout.fillWidth: true
                                    text: recentRow.modelData
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: AppFont.regular(13)
                                    color: Theme.foreground
                                }
                                AbstractButton {
                                    objectName: "removeRecent"
                                    Layout.leftMargin: 14
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    Accessible.name: "حذف «" + recentRow.modelData + "» از جستجو‌های اخیر"
                                    onClicked: search.removeRecent(recentRow.modelData)
                                    contentItem: SymbolIcon { name: "xmark"; size: 10; color: Theme.mutedForeground }
                                    background: Item {}
                                }
                            }
                        }
                    }
                }

                // The first search of the overlay; after a few seconds, what it waits for.
                ColumnLayout {
                    visible: search.panel === "loading"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 26
                    Layout.bottomMargin: 26
                    spacing: 6
                    RowLayout {
                        objectName: "loadingRow"
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 8
                        Spinner { id: loadingSpinner; size: 14; color: Theme.mutedForeground }
                        Label { text: "در حال جستجو…"; font: AppFont.regular(13); color: Theme.mutedForeground }
                    }
                    WaitWords {
                        objectName: "searchWaitWords"
                        Layout.alignment: Qt.AlignHCenter
                        waiting: loadingSpinner.longWait
                        text: "در انتظار پاسخ سرور برای جستجو…"
                        font: AppFont.regular(12)
                        color: Theme.mutedForeground
                    }
                }

                Message {
                    objectName: "emptyMessage"
                    visible: search.panel === "empty" || search.panel === "emptyFilter" || search.panel === "error"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    Layout.bottomMargin: search.panel === "error" ? 10 : 28
                    icon: search.panel === "empty" ? "magnifyingglass"
                        : search.panel === "emptyFilter" ? search.emptyFilterIcon : "wifi.exclamationmark"
                    title: search.panel === "empty" ? "نتیجه‌ای یافت نشد"
                         : search.panel === "emptyFilter" ? search.emptyFilterTitle : "ارتباط با سرور برقرار نشد"
                    detail: search.panel === "empty" ? "کلمه‌ی دیگری را امتحان کنید"
                          : search.panel === "emptyFilter" ? "دسته‌ی دیگری را انتخاب کنید" : search.vm.errorText
                }
                // A search that waits on a service the network monitor says cannot be answering:
                // the connection's texts; it searches again by itself once the service is back.
                Message {
                    readonly property var texts: ConnectionTexts.placeholder(AppState.network.stateName)
                    objectName: "awayMessage"
                    visible: search.panel === "away"
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    Layout.bottomMargin: 28
                    icon: texts.symbol
                    title: texts.title
                    detail: texts.message
                }
                AbstractButton {
                    objectName: "retryButton"
                    Accessible.name: "تلاش دوباره"
                    visible: search.panel === "error"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 18
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    onClicked: search.vm.retry()
                    contentItem: Label { Accessible.ignored: ScreenReader.saidAround; text: "تلاش دوباره"; font: AppFont.medium(12); color: "white" }
                    background: Rectangle { radius: 6; color: Theme.primary }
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
                    // Rows are made only as they come into view: the last one asks for the
                    // next page, which must wait until the user scrolls to it.
                    cacheBuffer: 0
                    model: search.rowList
                    boundsBehavior: Flickable.StopAtBounds

                    delegate: Column {
                        id: entry
                        required property var record
                        required property int index
                        readonly property var modelData: record
                        readonly property bool selected: entry.index === search.selectedIndex
                        readonly property bool topHit: modelData.isTopHit
                        // The row a reader is pointed at when the arrows choose it.
                        readonly property Item hit: rowButton
                        width: ListView.view.width - 16
                        spacing: 0

                        Label {
                            visible: entry.modelData.header.length > 0
                            leftPadding: 14
                            rightPadding: 14
                            topPadding: entry.modelData.firstSection ? 4 : 10
                            bottomPadding: 2
                            text: entry.modelData.header
                            textFormat: Text.PlainText
                            font: AppFont.bold(11)
                            color: Theme.mutedForeground
                        }
                        AbstractButton {
                            id: rowButton
                            objectName: "result_" + entry.index
                            // An item of the list of hits, read with its kind and marked while
                            // chosen; Return opens it from the field.
                            Accessible.role: Accessible.ListItem
                            Accessible.name: entry.modelData.spoken
                            Accessible.selected: entry.selected
                            width: parent.width
                            height: entry.topHit ? 76 : 44
                            hoverEnabled: true
                            // The pointer chooses the row it moves over; rows that come under a
                            // resting pointer choose nothing (SearchOverlay::hover).
                            HoverHandler {
                                onPointChanged: if (hovered) search.hover(entry.index, point.scenePosition)
                            }
                            onClicked: search.open(entry.index)
                            background: Rectangle {
                                radius: entry.topHit ? 14 : 10
                                color: entry.selected ? Theme.primary : "transparent"
                            }
                            contentItem: RowLayout {
                                spacing: entry.topHit ? 14 : 11
                                Item {
                                    Layout.rightMargin: 12
                                    implicitWidth: entry.topHit ? 52 : 30
                                    implicitHeight: implicitWidth
                                    Rectangle {
                                        visible: entry.topHit
                                        anchors.fill: parent
                                        anchors.topMargin: 2
                                        anchors.bottomMargin: -2
                                        radius: 12
                                        color: Qt.rgba(0, 0, 0, 0.12)
                                    }
                                    RemoteImage {
                                        anchors.fill: parent
                                        url: entry.modelData.logo
                                        radius: entry.topHit ? 12 : 7
                                        placeholderColor: Theme.surfaceElevated
                                    }
                                }
                                ColumnLayout {
                                    spacing: 3
                                    Layout.fillWidth: true
                                    Label {
                                        Accessible.ignored: ScreenReader.saidAround
                                        Layout.fillWidth: true
                                        text: entry.modelData.title
                                        textFormat: Text.PlainText
                                        // Mirrored to the reading edge, whatever the title's script.
                                        horizontalAlignment: Text.AlignLeft
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: entry.topHit ? AppFont.bold(16) : AppFont.medium(13)
                                        color: entry.selected ? "white" : Theme.foreground
                                    }
                                    Label {
                                        Accessible.ignored: ScreenReader.saidAround
                                        visible: entry.topHit
                                        Layout.fillWidth: true
                                        text: entry.modelData.detail
                                        textFormat: Text.PlainText
                                        horizontalAlignment: Text.AlignLeft
                                        elide: Text.ElideRight
                                        font: AppFont.regular(12)
                                        color: entry.selected ? Qt.rgba(1, 1, 1, 0.85) : Theme.mutedForeground
                                    }
                                }
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    visible: !entry.topHit
                                    Layout.leftMargin: 12
                                    text: entry.modelData.detail
                                    textFormat: Text.PlainText
                                    font: AppFont.regular(11)
                                    color: entry.selected ? Qt.rgba(1, 1, 1, 0.85) : Theme.mutedForeground
                                }
                                SymbolIcon {
                                    visible: entry.topHit && entry.modelData.isContent
                                    Layout.leftMargin: 12
                                    name: "arrow.up.forward.square"
                                    size: 15
                                    color: entry.selected ? "white" : Theme.mutedForeground
                                }
                                AbstractButton {
                                    objectName: "topHitDownload"
                                    Accessible.name: "دریافت " + entry.modelData.title
                                    visible: entry.topHit && !entry.modelData.isContent
                                    Layout.leftMargin: 12
                                    implicitHeight: 28
                                    leftPadding: 12
                                    rightPadding: 12
                                    scale: pressed ? 0.96 : 1
                                    onClicked: search.download(entry.index)
                                    background: Rectangle {
                                        radius: height / 2
                                        color: entry.selected ? "white" : Theme.primary
                                    }
                                    contentItem: RowLayout {
                                        spacing: 5
                                        SymbolIcon {
                                            name: "arrow.down.circle.fill"
                                            size: 13
                                            color: entry.selected ? Theme.primary : "white"
                                        }
                                        Label {
                                            Accessible.ignored: ScreenReader.saidAround
                                            text: "دریافت"
                                            font: AppFont.bold(12)
                                            color: entry.selected ? Theme.primary : "white"
                                        }
                                    }
                                    Behavior on scale { NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }
                                }
                            }
                        }
                        Component.onCompleted: search.vm.loadMoreIfNeeded(entry.modelData.id)
                    }
                }

                // Under the rows while a further page loads. Not the list's footer: an item view
                // cannot create a footer from a file whose components are bound (Qt 6.4).
                Item {
                    visible: search.panel === "results" && search.vm.isLoadingMore
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? 36 : 0
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Spinner {
                            id: moreSpinner
                            anchors.verticalCenter: parent.verticalCenter
                            size: 14
                            color: Theme.mutedForeground
                        }
                        WaitWords {
                            objectName: "moreWaitWords"
                            anchors.verticalCenter: parent.verticalCenter
                            waiting: moreSpinner.longWait
                            text: "در انتظار نتیجه‌های بیشتر…"
                            font: AppFont.regular(12)
                            color: Theme.mutedForeground
                        }
                    }
                }

                Rectangle {
                    visible: search.panel === "results"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.alpha(Theme.border, 0.6)
                }
                RowLayout {
                    objectName: "hintsBar"
                    visible: search.panel === "results"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 33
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

    Component.onCompleted: search.appear(root)
    Component.onDestruction: search.disappear()

    // Declared last, so that it is drawn over the overlay's own card (a cover): under a sheet or
    // card that covers the overlay, what it last said is out of reach too.
    Announcer {
        id: announcer
        objectName: "searchAnnouncer"
        ScreenReader.hidden: OnScreen.underCover
    }
}
