pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The navigation column: the brand, the store's sections, the library with the downloads and
// installed-apps rows and their live accessories, and at the bottom the account bar above the
// settings row.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    color: Theme.secondaryPane

    // A section was chosen by a click, Space or Return on its row.
    signal sectionChosen()

    // Signed in from the sign-in button, the account's button that takes its place gets the
    // keyboard when the card goes (closed without signing in, the card gives it back itself).
    property bool accountTakesFocus: false
    Connections {
        target: AuthService
        function onIsLoginPresentedChanged() {
            if (!AuthService.isLoginPresented && sidebar.accountTakesFocus)
                accountFocusLater.restart()
        }
    }
    // Once the card has gone.
    Timer {
        id: accountFocusLater
        interval: 0
        onTriggered: sidebar.focusAccount()
    }
    function focusAccount() {
        sidebar.accountTakesFocus = false
        if (sidebarModel.signedIn && accountButton.visible && !signIn.activeFocus)
            KeyLayers.focus(accountButton)
    }

    SidebarModel {
        id: sidebarModel
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item { Layout.preferredHeight: 52 }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            spacing: 1

            Repeater {
                model: sidebarModel.groups
                delegate: ColumnLayout {
                    id: group
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 1

                    // The brand heads the store's rows.
                    Item {
                        visible: group.modelData.id === "store"
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.bottomMargin: 10
                        implicitHeight: 34
                        Image {
                            objectName: "brand"
                            anchors.centerIn: parent
                            width: Math.min(130, parent.width)
                            height: 34
                            source: "qrc:/resources/images/reveziz.svg"
                            sourceSize.height: 68
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            Accessible.name: "ریوزیز"
                        }
                    }
                    Label {
                        Accessible.ignored: ScreenReader.saidAround
                        visible: group.modelData.id !== "store"
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.topMargin: 16
                        Layout.bottomMargin: 4
                        text: group.modelData.title
                        textFormat: Text.PlainText
                        font: AppFont.bold(11)
                        color: Theme.mutedForeground
                    }
                    Repeater {
                        model: group.modelData.sections
                        delegate: SidebarRow {
                            required property var modelData
                            section: modelData
                            sidebarModel: sidebarModel
                            onChosen: sidebar.sectionChosen()
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.border }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 2

            AbstractButton {
                id: signIn
                objectName: "signInButton"
                visible: !sidebarModel.signedIn
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                implicitHeight: 32
                text: "ورود به حساب"
                Accessible.name: text
                onClicked: {
                    sidebar.accountTakesFocus = true
                    sidebarModel.signIn()
                }
                property bool takesFocusWhenShown: false
                function takeFocusIfAsked() {
                    if (takesFocusWhenShown && visible) {
                        takesFocusWhenShown = false
                        forceActiveFocus(Qt.OtherFocusReason)
                    }
                }
                onVisibleChanged: takeFocusIfAsked()
                contentItem: RowLayout {
                    spacing: 6
                    opacity: signIn.pressed ? 0.75 : 1
                    Item { Layout.fillWidth: true }
                    SymbolIcon { name: "person.crop.circle"; size: 14; color: "white" }
                    Label { Accessible.ignored: ScreenReader.saidAround; text: signIn.text; textFormat: Text.PlainText; font: AppFont.medium(12); color: "white" }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle { radius: 7; color: Theme.primary }
            }

            AbstractButton {
                id: accountButton
                objectName: "accountButton"
                Accessible.name: sidebarModel.displayName
                visible: sidebarModel.signedIn
                Layout.fillWidth: true
                implicitHeight: 40
                onClicked: userMenu.open()
                // Inset by 8 at both ends (a layout's margins would follow the mirroring).
                leftPadding: 8
                rightPadding: 8
                contentItem: RowLayout {
                    spacing: 8
                    Rectangle {
                        objectName: "accountAvatar"
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 13
                        color: Theme.primary
                        // The name beside it is read; its first letter is drawn only.
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            objectName: "avatarLetter"
                            anchors.centerIn: parent
                            ScreenReader.hidden: true
                            text: sidebarModel.avatarLetter
                            textFormat: Text.PlainText
                            font: AppFont.bold(12)
                            color: "white"
                        }
                    }
                    Label {
                        Accessible.ignored: ScreenReader.saidAround
                        objectName: "accountName"
                        Layout.fillWidth: true
                        text: sidebarModel.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppFont.medium(12)
                        color: Theme.foreground
                    }
                }
                background: Item {}

                // Takes the keyboard when it opens, on its sign-out button: Tab stays inside,
                // Escape closes it and the focus goes back to the account's button.
                SheetPopup {
                    id: userMenu
                    objectName: "userMenu"
                    title: sidebarModel.displayName
                    message: "حساب کاربری"
                    // Modal, so that Tab stays inside; the window behind is not dimmed.
                    modal: true
                    dim: false
                    // Popups are not mirrored: its right edge on the button's, inside the window.
                    x: accountButton.width - width
                    y: -height - 6
                    width: 240
                    padding: 0
                    // Its arrow points down at the middle of the button.
                    background: PopoverBackground {
                        objectName: "userMenuBox"
                        radius: 10
                        arrowX: accountButton.width / 2 - userMenu.x
                    }

                    ColumnLayout {
                        width: parent.width
                        LayoutMirroring.enabled: true
                        LayoutMirroring.childrenInherit: true
                        spacing: 0
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 14
                            Layout.rightMargin: 14
                            Layout.topMargin: 12
                            Layout.bottomMargin: 12
                            spacing: 6
                            // The avatar and the details stand at the trailing edge (the left:
                            // "right" is mirrored here).
                            Rectangle {
                                Layout.alignment: Qt.AlignRight
                                implicitWidth: 40
                                implicitHeight: 40
                                radius: 20
                                color: Theme.primarySoft
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    objectName: "avatarLetter"
                                    anchors.centerIn: parent
                                    ScreenReader.hidden: true
                                    text: sidebarModel.avatarLetter
                                    textFormat: Text.PlainText
                                    font: AppFont.bold(16)
                                    color: Theme.primary
                                }
                            }
                            Label {
                                Accessible.ignored: ScreenReader.saidAround
                                objectName: "popoverName"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                text: sidebarModel.displayName
                                textFormat: Text.PlainText
                                font: AppFont.bold(14)
                                color: Theme.foreground
                            }
                            Label {
                                Accessible.ignored: ScreenReader.saidAround
                                objectName: "popoverMobile"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                visible: text.length > 0
                                textFormat: Text.PlainText
                                text: sidebarModel.mobileText
                                font: AppFont.regular(11)
                                color: Theme.mutedForeground
                            }
                            Label {
                                Accessible.ignored: ScreenReader.saidAround
                                objectName: "popoverEmail"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                visible: text.length > 0
                                text: sidebarModel.emailText
                                textFormat: Text.PlainText
                                font: AppFont.regular(11)
                                color: Theme.mutedForeground
                            }
                        }
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.border }
                        AbstractButton {
                            objectName: "signOutButton"
                            Accessible.name: "خروج از حساب"
                            Layout.fillWidth: true
                            implicitHeight: 40
                            leftPadding: 14
                            rightPadding: 14
                            focus: true
                            onClicked: {
                                userMenu.close()
                                // Signed out, the account's button goes: the sign-in button that
                                // takes its place keeps the keyboard.
                                signIn.takesFocusWhenShown = true
                                sidebarModel.signOut()
                                signIn.takeFocusIfAsked()
                            }
                            contentItem: RowLayout {
                                spacing: 8
                                SymbolIcon {
                                    objectName: "signOutIcon"
                                    name: "rectangle.portrait.and.arrow.right"
                                    size: 12
                                    color: Theme.danger
                                }
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    Layout.fillWidth: true
                                    text: "خروج از حساب"
                                    font: AppFont.medium(12)
                                    color: Theme.danger
                                }
                            }
                            background: Item {}
                        }
                    }
                }
            }

            SidebarRow {
                section: ({ name: "settings", title: "تنظیمات", icon: "gearshape" })
                sidebarModel: sidebarModel
                onChosen: sidebar.sectionChosen()
            }
        }
    }
}
