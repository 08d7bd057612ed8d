pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The panel opened from the tray icon: the account, a search over the available updates (or
// handed to the main window), the update rows, and the bar that opens the window or quits.
Rectangle {
    id: panel
    objectName: "trayPanel"
    width: 340
    height: 500
    color: Theme.popover
    border.color: Theme.border
    radius: 10

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    // The panel takes the keyboard of its own window: Escape closes it, Tab moves among its
    // controls with the focus ring.
    focus: true
    Accessible.role: Accessible.Dialog
    Accessible.name: "ریوزیز"

    FocusRing {
        aboveOverlay: false
    }

    // The options menu opens in the window's overlay, outside the panel's own mirroring: the
    // overlay is mirrored too, so that the menu reads right to left and its submenu opens to
    // the left.
    Binding {
        target: panel.Overlay.overlay
        property: "LayoutMirroring.enabled"
        value: true
    }
    Binding {
        target: panel.Overlay.overlay
        property: "LayoutMirroring.childrenInherit"
        value: true
    }

    readonly property var user: AuthService.currentUser
    readonly property bool signedIn: !!(panel.user && panel.user.display_name)

    MenuBarPanel {
        id: panelState
        installed: InstalledAppsService
        appState: AppState
    }

    function submitSearch() {
        panelState.submitSearch();
        MenuBarController.openMainWindow();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: sign in, or the signed-in user.
        AbstractButton {
            id: header
            objectName: panel.signedIn ? "userCard" : "signInButton"
            Accessible.name: panel.signedIn ? panel.user.display_name : "ورود"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 14
            Layout.bottomMargin: 10
            leftPadding: 12
            rightPadding: 12
            topPadding: panel.signedIn ? 9 : 10
            bottomPadding: panel.signedIn ? 9 : 10
            onClicked: {
                MenuBarController.openMainWindow();
                if (!panel.signedIn)
                    AuthService.isLoginPresented = true;
            }
            contentItem: Item {
                implicitHeight: panel.signedIn ? 28 : 20
                RowLayout {
                    visible: !panel.signedIn
                    anchors.centerIn: parent
                    spacing: 7
                    SymbolIcon {
                        name: "person.crop.circle"
                        size: 15
                        color: Theme.foreground
                    }
                    AppText {
                        text: "عضویت / ورود به حساب"
                        textFormat: Text.PlainText
                        font: AppFont.medium(12)
                        color: Theme.foreground
                    }
                }
                RowLayout {
                    visible: panel.signedIn
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        implicitWidth: 28
                        implicitHeight: 28
                        radius: 14
                        color: Theme.primarySoft
                        AppText {
                            anchors.centerIn: parent
                            text: panel.signedIn ? panel.user.display_name.charAt(0) : ""
                            Accessible.ignored: true
                            textFormat: Text.PlainText
                            font: AppFont.bold(11)
                            color: Theme.primary
                        }
                    }
                    AppText {
                        objectName: "userName"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: panel.signedIn ? panel.user.display_name : ""
                        font: AppFont.bold(12)
                        color: Theme.foreground
                    }
                    SymbolIcon {
                        name: "chevron.left"
                        size: 10
                        color: Theme.mutedForeground
                    }
                }
            }
            background: Rectangle {
                radius: 14
                color: panel.signedIn ? Theme.muted : Theme.card
                border.width: panel.signedIn ? 0 : 1
                border.color: Theme.border
            }
        }

        // Search field.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 12
            implicitHeight: searchRow.implicitHeight + 16
            radius: 12
            color: Theme.muted

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 7
                SymbolIcon {
                    name: "magnifyingglass"
                    size: 11
                    color: Theme.mutedForeground
                }
                RTLAwareTextField {
                    id: searchField
                    objectName: "panelSearch"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 16
                    placeholder: "جستجو در ریوزیز"
                    font: AppFont.regular(12)
                    text: panelState.query
                    onTextChanged: {
                        if (panelState.query !== text)
                            panelState.query = text
                    }
                    onSubmitted: panel.submitSearch()
                }
                AbstractButton {
                    objectName: "panelSearchClear"
                    visible: panelState.query.length > 0
                    implicitWidth: 16
                    implicitHeight: 16
                    Accessible.name: "پاک کردن"
                    onClicked: panelState.query = ""
                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "xmark.circle.fill"
                            size: 12
                            color: Theme.mutedForeground
                        }
                    }
                }
            }
        }

        // Heading over the list.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "square.and.arrow.down.fill"
                    size: 11
                    color: Theme.mutedForeground
                }
                AppText {
                    objectName: "panelHeading"
                    text: panelState.heading
                    Accessible.role: Accessible.Heading
                    textFormat: Text.PlainText
                    font: AppFont.bold(13)
                    color: Theme.foreground
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "panelBadge"
                visible: panelState.badge.length > 0
                implicitWidth: badgeLabel.implicitWidth + 16
                implicitHeight: badgeLabel.implicitHeight + 6
                radius: height / 2
                color: Theme.danger
                AppText {
                    id: badgeLabel
                    anchors.centerIn: parent
                    text: panelState.badge
                    textFormat: Text.PlainText
                    font: AppFont.bold(10)
                    color: "white"
                }
            }
        }

        // The updates, or what stands in their place.
        ListView {
            id: list
            objectName: "panelUpdates"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            topMargin: 4
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            model: panelState.filteredUpdates
            visible: count > 0
            delegate: Item {
                id: updateRow
                required property var modelData
                width: ListView.view.width
                implicitHeight: rowLayout.implicitHeight + 12

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    anchors.topMargin: 6
                    anchors.bottomMargin: 6
                    spacing: 10

                    // From the leading (right) end: the update button, the texts, the icon.
                    AbstractButton {
                        id: updateButton
                        objectName: "panelUpdate_" + updateRow.modelData.id
                        Accessible.name: "آپدیت " + (updateRow.modelData.name || "")
                        leftPadding: 11
                        rightPadding: 11
                        topPadding: 5
                        bottomPadding: 5
                        onClicked: {
                            panelState.requestUpdate(updateRow.modelData.id);
                            MenuBarController.closePanel();
                        }
                        contentItem: AppText {
                            text: "آپدیت"
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font: AppFont.bold(10)
                            color: Theme.foreground
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: updateButton.pressed ? Theme.muted : Theme.card
                            border.width: 1
                            border.color: Theme.border
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        AppText {
                            Layout.fillWidth: true
                            // Mirrored with the panel: the name stands at the leading edge,
                            // whatever script it is written in.
                            horizontalAlignment: Text.AlignLeft
                            text: updateRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: AppFont.bold(11)
                            color: Theme.foreground
                        }
                        RowLayout {
                            spacing: 4
                            AppText {
                                text: "نسخه"
                                textFormat: Text.PlainText
                                font: AppFont.regular(9)
                                color: Theme.mutedForeground
                            }
                            AppText {
                                text: updateRow.modelData.remoteVersion
                                textFormat: Text.PlainText
                                font: AppFont.medium(9)
                                color: Theme.mutedForeground
                            }
                        }
                    }
                    InstalledAppIcon {
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        radius: 8
                        inset: 2
                        symbolSize: 16
                        color: Theme.muted
                        iconPath: updateRow.modelData.iconPath || ""
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "panelAllUpToDate"
            visible: list.count === 0 && panelState.query.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8
            Item {
                Layout.fillHeight: true
            }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "checkmark.seal.fill"
                size: 26
                color: Theme.success
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                text: "همه برنامه‌ها به‌روز هستند"
                textFormat: Text.PlainText
                font: AppFont.medium(12)
                color: Theme.foreground
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "به محض انتشار نسخه‌ی جدید، اینجا اطلاع می‌دهیم."
                textFormat: Text.PlainText
                font: AppFont.regular(10)
                color: Theme.mutedForeground
            }
            Item {
                Layout.fillHeight: true
            }
        }

        ColumnLayout {
            objectName: "panelNoMatch"
            visible: list.count === 0 && panelState.query.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 10
            Item {
                Layout.fillHeight: true
            }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "magnifyingglass"
                size: 22
                color: Theme.mutedForeground
            }
            AppText {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: "در آپدیت‌ها چیزی پیدا نشد"
                textFormat: Text.PlainText
                font: AppFont.medium(12)
                color: Theme.foreground
            }
            AbstractButton {
                id: searchInApp
                objectName: "panelSearchInApp"
                Accessible.name: "جستجو در ریوزیز"
                Layout.alignment: Qt.AlignHCenter
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: panel.submitSearch()
                contentItem: RowLayout {
                    spacing: 5
                    SymbolIcon {
                        name: "arrow.up.right.square"
                        size: 11
                        color: "white"
                    }
                    AppText {
                        text: "جستجو در ریوزیز"
                        textFormat: Text.PlainText
                        font: AppFont.medium(11)
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: searchInApp.pressed ? Qt.darker(Theme.primary, 1.1) : Theme.primary
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }

        // Action bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 14
            Layout.topMargin: 8
            spacing: 8

            AbstractButton {
                id: openButton
                objectName: "openButton"
                Accessible.name: "بازکردن ریوزیز"
                Layout.fillWidth: true
                topPadding: 9
                bottomPadding: 9
                onClicked: MenuBarController.openMainWindow()
                contentItem: Item {
                    implicitHeight: 18
                    RowLayout {
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            name: "macwindow.on.rectangle"
                            size: 12
                            color: "white"
                        }
                        AppText {
                            text: "بازکردن ریوزیز"
                            textFormat: Text.PlainText
                            font: AppFont.medium(12)
                            color: "white"
                        }
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    scale: openButton.pressed ? 0.98 : 1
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
            AbstractButton {
                id: optionsButton
                objectName: "panelOptions"
                implicitWidth: 34
                implicitHeight: 34
                // It opens the options menu (updates, the list, the appearance, quit).
                Accessible.name: "گزینه‌ها"
                Accessible.role: Accessible.ButtonMenu
                onClicked: panel.openOptions()
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "slider.horizontal.3"
                        size: 13
                        color: Theme.foreground
                    }
                }
                background: Rectangle {
                    radius: width / 2
                    color: Theme.muted
                }
            }
        }
    }

    // The panel's window has no palette of the main window's: its menus take the theme's
    // colours here, in light and dark alike.
    component PanelMenu: Menu {
        id: panelMenu
        // Read by a screen reader as a menu named by its title.
        Binding {
            target: panelMenu.contentItem ? panelMenu.contentItem.parent : null
            property: "Accessible.name"
            value: panelMenu.title
        }
        font: AppFont.regular(13)
        palette.window: Theme.popover
        palette.windowText: Theme.foreground
        palette.dark: Theme.border
        palette.mid: Theme.border
        palette.light: Theme.hover
        palette.midlight: Theme.selection
    }

    Timer {
        id: optionsFocusLater
        interval: 0
        onTriggered: panel.focusOptionsIfLost()
    }
    function focusOptionsIfLost() {
        if (options.visible)
            return
        let focused = panel.Window.activeFocusItem
        while (focused && focused !== panel)
            focused = focused.parent
        if (!focused || focused === panel.Window.activeFocusItem)
            optionsButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    function openOptions() {
        options.popup(optionsButton, 0, optionsButton.height)
    }

    PanelMenu {
        id: options
        objectName: "panelOptionsMenu"
        title: "گزینه‌ها"
        font: AppFont.regular(13)
        // Closed without a choice (Escape), the keyboard goes back to the menu's button, where
        // a second Escape closes the panel.
        // (Once its submenu has closed as well.)
        onClosed: optionsFocusLater.restart()
        MenuItem {
            objectName: "checkAppUpdate"
            text: AppState.isCheckingAppUpdate ? "در حال بررسی آپدیت..." : "بررسی آپدیت ریوزیز"
            enabled: !AppState.isCheckingAppUpdate
            onTriggered: AppState.startApplicationUpdateCheck()
        }
        MenuSeparator { Accessible.ignored: true }
        MenuItem {
            text: "به‌روزرسانی فهرست برنامه‌ها"
            onTriggered: InstalledAppsService.startScan()
        }
        // The panel's window is narrow and the menu opens at its left end: the submenu opens
        // over the menu rather than beside it, where it would have to flip to the right.
        cascade: false
        PanelMenu {
            objectName: "appearanceSubmenu"
            title: "ظاهر"
            Repeater {
                model: AppearanceManager.modes
                delegate: MenuItem {
                    required property var modelData
                    objectName: "appearance_" + modelData.id
                    text: modelData.label
                    checkable: true
                    checked: AppearanceManager.mode === modelData.id
                    onTriggered: AppearanceManager.mode = modelData.id
                }
            }
        }
        MenuSeparator { Accessible.ignored: true }
        MenuItem {
            objectName: "quitButton"
            text: "خروج کامل از ریوزیز"
            onTriggered: MenuBarController.quitForReal()
        }
    }

    Keys.onEscapePressed: MenuBarController.closePanel()
}
