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
    color: palette.window
    border.color: palette.mid
    radius: 10

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    readonly property color mutedColor: palette.placeholderText
    readonly property var user: AuthService.currentUser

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
            objectName: panel.user && panel.user.display_name ? "userCard" : "signInButton"
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.bottomMargin: 10
            implicitHeight: 40
            onClicked: {
                MenuBarController.openMainWindow();
                if (!(panel.user && panel.user.display_name))
                    AuthService.isLoginPresented = true;
            }
            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    visible: !!(panel.user && panel.user.display_name)
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: 14
                    color: Qt.rgba(0.2, 0.4, 0.9, 0.18)
                    Label {
                        anchors.centerIn: parent
                        text: panel.user && panel.user.display_name ? panel.user.display_name.charAt(0) : ""
                        font.pixelSize: 11
                        font.bold: true
                        color: palette.highlight
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: panel.user && panel.user.display_name ? Text.AlignLeft : Text.AlignHCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: panel.user && panel.user.display_name ? panel.user.display_name : "عضویت / ورود به حساب"
                    font.pixelSize: 12
                    font.bold: !!(panel.user && panel.user.display_name)
                }
                Label {
                    visible: !!(panel.user && panel.user.display_name)
                    Layout.rightMargin: 12
                    Layout.leftMargin: 12
                    text: "‹"
                    color: panel.mutedColor
                }
            }
            background: Rectangle {
                radius: 14
                color: palette.button
                border.color: palette.mid
            }
        }

        // Search field.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 12
            implicitHeight: 34
            radius: 12
            color: palette.alternateBase

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 7
                TextField {
                    id: searchField
                    objectName: "panelSearch"
                    Layout.fillWidth: true
                    placeholderText: "جستجو در ریوزیز"
                    font.pixelSize: 12
                    horizontalAlignment: TextInput.AlignRight
                    background: null
                    text: panelState.query
                    onTextEdited: panelState.query = text
                    onAccepted: panel.submitSearch()
                }
                AbstractButton {
                    objectName: "panelSearchClear"
                    visible: panelState.query.length > 0
                    implicitWidth: 16
                    implicitHeight: 16
                    onClicked: panelState.query = ""
                    contentItem: Label { text: "✕"; font.pixelSize: 11; color: panel.mutedColor }
                }
            }
        }

        // Heading over the list.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            Label {
                text: panelState.heading
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "panelBadge"
                visible: panelState.badge.length > 0
                implicitWidth: badgeLabel.implicitWidth + 16
                implicitHeight: badgeLabel.implicitHeight + 6
                radius: height / 2
                color: "#dc2626"
                Label {
                    id: badgeLabel
                    anchors.centerIn: parent
                    text: panelState.badge
                    font.pixelSize: 10
                    font.bold: true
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
            model: panelState.filteredUpdates
            visible: count > 0
            delegate: RowLayout {
                id: updateRow
                required property var modelData
                width: ListView.view.width
                height: 44
                spacing: 10

                Rectangle {
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 8
                    color: palette.alternateBase
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        source: updateRow.modelData.iconPath ? "file://" + updateRow.modelData.iconPath : ""
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        Layout.fillWidth: true
                        text: updateRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        font.bold: true
                    }
                    Label {
                        text: "نسخه " + updateRow.modelData.remoteVersion
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        color: panel.mutedColor
                    }
                }
                AbstractButton {
                    objectName: "panelUpdate_" + updateRow.modelData.id
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    implicitWidth: implicitContentWidth + 22
                    implicitHeight: implicitContentHeight + 10
                    onClicked: {
                        panelState.requestUpdate(updateRow.modelData.id);
                        MenuBarController.closePanel();
                    }
                    contentItem: Label {
                        text: "آپدیت"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 10
                        font.bold: true
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: palette.button
                        border.color: palette.mid
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "panelAllUpToDate"
            visible: list.count === 0 && panelState.query.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "✔"
                font.pixelSize: 26
                color: "#16a34a"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "همه برنامه‌ها به‌روز هستند"
                textFormat: Text.PlainText
                font.pixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "به محض انتشار نسخه‌ی جدید، اینجا اطلاع می‌دهیم."
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: panel.mutedColor
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            objectName: "panelNoMatch"
            visible: list.count === 0 && panelState.query.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Item { Layout.fillHeight: true }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "در آپدیت‌ها چیزی پیدا نشد"
                textFormat: Text.PlainText
                font.pixelSize: 12
            }
            Button {
                objectName: "panelSearchInApp"
                Layout.alignment: Qt.AlignHCenter
                highlighted: true
                text: "جستجو در ریوزیز"
                font.pixelSize: 11
                onClicked: panel.submitSearch()
            }
            Item { Layout.fillHeight: true }
        }

        // Action bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.topMargin: 8
            spacing: 8

            Button {
                objectName: "openButton"
                Layout.fillWidth: true
                highlighted: true
                text: "بازکردن ریوزیز"
                font.pixelSize: 12
                onClicked: MenuBarController.openMainWindow()
            }
            Button {
                id: optionsButton
                objectName: "panelOptions"
                implicitWidth: 34
                implicitHeight: 34
                text: "☰"
                onClicked: options.popup(optionsButton, 0, optionsButton.height)
            }
        }
    }

    Menu {
        id: options
        MenuItem {
            objectName: "checkAppUpdate"
            text: AppState.isCheckingAppUpdate ? "در حال بررسی آپدیت..." : "بررسی آپدیت ریوزیز"
            enabled: !AppState.isCheckingAppUpdate
            onTriggered: AppState.startApplicationUpdateCheck()
        }
        MenuSeparator {}
        MenuItem {
            text: "به‌روزرسانی فهرست برنامه‌ها"
            onTriggered: InstalledAppsService.startScan()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "quitButton"
            text: "خروج کامل از ریوزیز"
            onTriggered: MenuBarController.quitForReal()
        }
    }

    Keys.onEscapePressed: MenuBarController.closePanel()
}
