pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The apps or games page: a list column with categories and sort tabs, and the selected
// entry's page beside it.
Item {
    id: root
    objectName: "appsListView"
    // "games" for the games page; any other text gives the apps page.
    property string kind: "apps"
    property string title
    readonly property AppListViewModel vm: kind === "games" ? DataStore.games : DataStore.apps
    readonly property alias controller: controller
    property bool showingCategories: false
    // For the screenshot runner: the first page has come and its entry is shown.
    readonly property bool ready: !vm.isLoading && controller.bodyState !== "skeleton"


    AppsListController {
        id: controller
        viewModel: root.vm
        appState: AppState
        kind: root.kind
    }

    Component.onCompleted: controller.appeared()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 320
            Layout.fillHeight: true
            color: Theme.secondaryPane

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 12
                    Layout.bottomMargin: 8
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        AppText {
                            objectName: "listTitle"
                            text: root.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.bold(15)
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            color: Theme.foreground
                        }
                        Item {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 4
                        }
                        AbstractButton {
                            id: categoryButton
                            objectName: "categoryMenuButton"
                            implicitWidth: implicitContentWidth + 3
                            implicitHeight: 22
                            padding: 0
                            enabled: controller.hasCategories
                            opacity: enabled ? 1 : 0.5
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: "دسته‌بندی: " + controller.categoryLabel
                            onClicked: root.showingCategories = true
                            contentItem: RowLayout {
                                spacing: 4
                                SymbolIcon {
                                    name: "line.3.horizontal.decrease"
                                    size: 11
                                    color: Theme.foreground
                                }
                                AppText {
                                    objectName: "categoryMenuLabel"
                                    text: controller.categoryLabel
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignLeft
                                    font: AppFont.regular(12)
                                    color: Theme.foreground
                                    maximumLineCount: 1
                                }
                                SymbolIcon {
                                    name: "chevron.down"
                                    size: 8
                                    color: Theme.foreground
                                }
                            }
                            background: Item {}
                            Popup {
                                id: categoryPopover
                                objectName: "categoryPopover"
                                x: (categoryButton.width - width) / 2
                                // The arrow's height below the button.
                                y: categoryButton.height + 6
                                width: 220
                                height: controller.popoverHeight
                                padding: 0
                                visible: root.showingCategories
                                // The keyboard lands on the chosen option; Up and Down walk the
                                // options, Escape closes and gives the focus back to the button.
                                focus: true
                                onOpened: {
                                    for (let i = 0; i < options.children.length; ++i) {
                                        const option = options.children[i]
                                        if (option.isCategoryOption && option.isSelected) {
                                            option.forceActiveFocus()
                                            break
                                        }
                                    }
                                }
                                onClosed: {
                                    root.showingCategories = false
                                    categoryButton.forceActiveFocus()
                                }
                                // Read as a dialog named for what it chooses.
                                Binding {
                                    target: categoryPopover.contentItem ? categoryPopover.contentItem.parent : null
                                    property: "Accessible.name"
                                    value: "دسته‌بندی"
                                }
                                function step(from: Item, offset: int) {
                                    let list = []
                                    for (let i = 0; i < options.children.length; ++i)
                                        if (options.children[i].isCategoryOption)
                                            list.push(options.children[i])
                                    const next = list[list.indexOf(from) + offset]
                                    if (next)
                                        next.forceActiveFocus(Qt.TabFocusReason)
                                }
                                // Its arrow points up at the middle of the button.
                                background: PopoverBackground {
                                    objectName: "categoryPopoverBox"
                                    radius: 8
                                    arrowOnTop: true
                                    arrowX: categoryButton.width / 2 - categoryPopover.x
                                }
                                Flickable {
                                    LayoutMirroring.enabled: true
                                    LayoutMirroring.childrenInherit: true
                                    anchors.fill: parent
                                    contentHeight: options.implicitHeight + 12
                                    clip: true
                                    ScrollBar.vertical: ScrollBar {}
                                    // The options are one named group of radio buttons,
                                    // the chosen one checked.
                                    ColumnLayout {
                                        id: options
                                        Accessible.role: Accessible.Grouping
                                        Accessible.name: "دسته‌بندی"
                                        x: 6
                                        y: 6
                                        width: parent.width - 12
                                        spacing: 1
                                        CategoryOption {
                                            id: allOption
                                            Layout.fillWidth: true
                                            onStepped: offset => categoryPopover.step(allOption, offset)
                                            title: "همه دسته‌ها"
                                            isSelected: root.vm.selectedCategory === null
                                                        || root.vm.selectedCategory === undefined
                                            onChosen: {
                                                root.vm.chooseCategory(null)
                                                root.showingCategories = false
                                            }
                                        }
                                        Rectangle {
                                            Layout.fillWidth: true
                                            Layout.topMargin: 4
                                            Layout.bottomMargin: 4
                                            implicitHeight: 1
                                            color: Theme.border
                                        }
                                        Repeater {
                                            model: root.vm.categories
                                            delegate: CategoryOption {
                                                id: option
                                                required property var record
                                                Layout.fillWidth: true
                                                onStepped: offset => categoryPopover.step(option, offset)
                                                title: record.name
                                                isSelected: !!root.vm.selectedCategory
                                                            && root.vm.selectedCategory.id === record.id
                                                onChosen: {
                                                    root.vm.chooseCategory(record)
                                                    root.showingCategories = false
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }

                    SegmentedTabs {
                        objectName: "sortTabs"
                        Layout.fillWidth: true
                        options: root.vm.sortOptions
                        selection: root.vm.sortOrder
                        onSelected: value => root.vm.sortOrder = value
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.border
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ConnectionPlaceholder {
                        objectName: "listPlaceholder"
                        anchors.fill: parent
                        anchors.margins: 16
                        visible: controller.bodyState === "placeholder"
                        // The list keeps its placeholder over a reload.
                        loading: root.vm.isLoading
                        pageShown: controller.bodyState === "list"
                        arrivalText: root.title
                        onRetry: root.vm.load(true, true)
                    }

                    ColumnLayout {
                        objectName: "listSkeleton"
                        anchors.fill: parent
                        anchors.margins: 12
                        visible: controller.bodyState === "skeleton"
                        spacing: 8
                        SkeletonWaitWords {
                            objectName: "listWaitWords"
                            Layout.fillWidth: true
                            text: "در انتظار پاسخ سرور برای فهرست برنامه‌ها…"
                        }
                        Repeater {
                            model: 8
                            delegate: SkeletonBlock {
                                Layout.fillWidth: true
                                blockHeight: 48
                                cornerRadius: 6
                            }
                        }
                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    ErrorView {
                        objectName: "listEmpty"
                        anchors.fill: parent
                        anchors.margins: 16
                        visible: controller.bodyState === "empty"
                        tone: "empty"
                        title: controller.emptyTitle
                        message: controller.emptyMessage
                    }

                    ListView {
                        id: rows
                        objectName: "appsList"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.bottom: loadingMore.top
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        topMargin: 6
                        bottomMargin: 6
                        visible: controller.bodyState === "list"
                        clip: true
                        cacheBuffer: 200
                        model: root.vm.displayed
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        // The keyboard: Tab reaches the list, Up and Down move the selection,
                        // which the detail pane opens, and keep it in view.
                        activeFocusOnTab: true
                        keyNavigationEnabled: false
                        // The focus goes to the selected row.
                        currentIndex: controller.selectedIndex
                        Accessible.role: Accessible.List
                        Accessible.name: root.title
                        Keys.onUpPressed: rows.step(-1)
                        Keys.onDownPressed: rows.step(1)
                        function step(offset: int) {
                            controller.selectNeighbour(offset)
                            if (controller.selectedIndex >= 0)
                                rows.positionViewAtIndex(controller.selectedIndex, ListView.Contain)
                        }
                        delegate: AppListRow {
                            required property var record
                            required property string slug
                            width: rows.width
                            item: record
                            isSelected: controller.selectedSlug === slug
                            onClicked: controller.selectedSlug = slug
                            Component.onCompleted: root.vm.loadMoreIfNeeded(record.id, slug)
                        }
                    }

                    // Under the rows while a further page loads. Not the list's footer: an item
                    // view cannot create a header or footer from a file whose components are
                    // bound (Qt 6.4), which fails the whole page's creation.
                    Item {
                        id: loadingMore
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        visible: controller.bodyState === "list"
                        height: root.vm.isLoadingMore ? 48 : 0
                        Spinner {
                            anchors.centerIn: parent
                            size: 16
                            color: Theme.primary
                            visible: root.vm.isLoadingMore
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.border
        }

        Item {
            id: detailPane
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                color: Theme.background
                visible: controller.selectedSlug === ""
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: controller.placeholderIcon
                        size: 34
                        color: Theme.mutedForeground
                    }
                    AppText {
                        objectName: "detailPlaceholderText"
                        text: controller.placeholderText
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.medium(14)
                        color: Theme.mutedForeground
                    }
                }
            }

            // A fresh page for every selection.
            Repeater {
                model: controller.selectedSlug === "" ? [] : [controller.selectedSlug]
                delegate: AppDetailView {
                    required property string modelData
                    width: detailPane.width
                    height: detailPane.height
                    slug: modelData
                    embedded: true
                }
            }
        }
    }
}
