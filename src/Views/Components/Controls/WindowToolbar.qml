pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The bar across the top of the content column: back and forward, the breadcrumb, and the
// search button. Everything it shows comes from the app-wide state.
Rectangle {
    id: bar
    objectName: "windowToolbar"

    property MainWindowController controller
    signal searchRequested()
    // The breadcrumb was built anew while one of its crumbs had the keyboard's focus, and no
    // button stands in that crumb's place any more: the page should take the focus.
    signal crumbFocusGone()

    // The place of the crumb that had the keyboard's focus when the crumbs were made again, or -1.
    property int focusedCrumbPlace: -1

    // The text of the crumb in that place, or null.
    function crumbLabelAt(place: int): Item {
        const crumb = crumbs.itemAt(place)
        if (!crumb)
            return null
        for (let i = 0; i < crumb.children.length; ++i) {
            if (crumb.children[i].objectName === "crumb" + place)
                return crumb.children[i]
        }
        return null
    }

    // Gives the focus back to the crumb that now stands where the focused one stood, or hands
    // it to the page where that crumb is gone or is no button any more.
    function restoreCrumbFocus() {
        const place = bar.focusedCrumbPlace
        bar.focusedCrumbPlace = -1
        if (place < 0)
            return
        const label = bar.crumbLabelAt(place)
        if (label && label.activeFocusOnTab && label.visible)
            label.forceActiveFocus(Qt.OtherFocusReason)
        else
            bar.crumbFocusGone()
    }

    implicitHeight: Theme.toolbarHeight

    // The breadcrumb read as one text.
    function crumbText(items: var): string {
        let texts = []
        for (let i = 0; i < items.length; ++i)
            texts.push(items[i].text)
        return texts.join(" ")
    }
    color: Theme.background

    component HistoryButton: AbstractButton {
        id: historyButton
        property string symbol
        implicitWidth: 30
        implicitHeight: 26
        hoverEnabled: true
        ToolTip.visible: historyButton.hovered && historyButton.text.length > 0
        ToolTip.text: historyButton.text
        ToolTip.delay: 600
        Accessible.name: historyButton.text
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: historyButton.symbol
                size: 12
                color: historyButton.enabled ? Theme.foreground : Theme.alpha(Theme.mutedForeground, 0.5)
            }
        }
        background: Item {}
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        // Back stands at the right and forward at the left.
        Rectangle {
            objectName: "historyGroup"
            implicitWidth: historyRow.implicitWidth
            implicitHeight: 26
            radius: 6
            color: Theme.muted

            Row {
                id: historyRow
                HistoryButton {
                    objectName: "backButton"
                    symbol: "chevron.right"
                    text: "بازگشت"
                    enabled: AppState.canNavigateBack
                    onClicked: AppState.navigateBack()
                }
                Rectangle {
                    width: 1
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.border
                }
                HistoryButton {
                    objectName: "forwardButton"
                    symbol: "chevron.left"
                    text: "جلو"
                    enabled: AppState.canNavigateForward
                    onClicked: AppState.navigateForward()
                }
            }
        }

        // The breadcrumb: the section, then each open page; more than three become the
        // first, "…" and the last. Only the first item, while pages are open, is a button.
        Row {
            id: breadcrumb
            objectName: "breadcrumb"
            Layout.fillWidth: true
            Layout.minimumWidth: 12
            spacing: 6
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.controller ? bar.crumbText(bar.controller.breadcrumbItems) : ""

            Repeater {
                id: crumbs
                model: bar.controller ? bar.controller.breadcrumbItems : []

                // Every change makes the crumbs again; the one with the focus goes with them.
                onItemRemoved: (index, item) => {
                    let focused = false
                    for (let p = bar.Window.activeFocusItem; p && !focused; p = p.parent)
                        focused = p === item
                    if (focused) {
                        bar.focusedCrumbPlace = index
                        Qt.callLater(bar.restoreCrumbFocus)
                    }
                }

                delegate: Row {
                    id: crumb
                    required property var modelData
                    required property int index
                    spacing: 6

                    SymbolIcon {
                        visible: crumb.index > 0
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.left"
                        size: 9
                        color: Theme.mutedForeground
                    }
                    AppText {
                        id: crumbLabel
                        objectName: "crumb" + crumb.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(60, breadcrumb.width / 2))
                        text: crumb.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: crumb.modelData.bold ? AppFont.bold(13) : AppFont.regular(13)
                        color: crumb.modelData.bold ? Theme.foreground : Theme.mutedForeground
                        // The section's crumb leads back to its root page: a button to the
                        // keyboard and to a screen reader as well.
                        activeFocusOnTab: crumb.modelData.clickable
                        Accessible.role: crumb.modelData.clickable ? Accessible.Button : Accessible.StaticText
                        Accessible.name: text
                        Accessible.onPressAction: crumbLabel.press()
                        Keys.onSpacePressed: crumbLabel.press()
                        Keys.onReturnPressed: crumbLabel.press()
                        Keys.onEnterPressed: crumbLabel.press()
                        function press() {
                            if (crumb.modelData.clickable && bar.controller)
                                bar.controller.breadcrumbRootClicked()
                        }

                        TapHandler {
                            enabled: crumb.modelData.clickable
                            onTapped: if (bar.controller) bar.controller.breadcrumbRootClicked()
                        }
                        HoverHandler {
                            enabled: crumb.modelData.clickable
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
        }

        AbstractButton {
            id: searchButton
            objectName: "searchButton"
            Layout.preferredWidth: 220
            implicitWidth: 220
            implicitHeight: 28
            // Room at both ends, so neither the glass nor the key hint touches the rounded edge.
            leftPadding: 8
            rightPadding: 8
            Accessible.name: "جستجو"
            onClicked: bar.searchRequested()
            background: Rectangle {
                radius: 7
                color: Theme.muted
            }
            contentItem: RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "magnifyingglass"
                    size: 11
                    color: Theme.mutedForeground
                }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    Layout.alignment: Qt.AlignBaseline
                    text: "جستجو"
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
                Item { Layout.fillWidth: true }
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    text: "Ctrl K"
                    // On the placeholder's line: the Persian font's tall ascent would lift Latin
                    // letters that are only centred.
                    Layout.alignment: Qt.AlignBaseline
                    LayoutMirroring.enabled: false
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.mutedForeground
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }
}
