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
    color: "#f7f7f8"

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

                    Label {
                        Layout.fillWidth: true
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.topMargin: group.modelData.id === "store" ? 0 : 16
                        Layout.bottomMargin: group.modelData.id === "store" ? 10 : 4
                        horizontalAlignment: group.modelData.id === "store" ? Text.AlignHCenter : Text.AlignLeft
                        text: group.modelData.id === "store" ? "ریوزیز" : group.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: group.modelData.id === "store" ? 22 : 11
                        font.bold: true
                        color: group.modelData.id === "store" ? "#4f46e5" : "#6b7280"
                    }
                    Repeater {
                        model: group.modelData.sections
                        delegate: SidebarRow {
                            required property var modelData
                            section: modelData
                            sidebarModel: sidebarModel
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#e5e7eb" }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 2

            Button {
                objectName: "signInButton"
                visible: !sidebarModel.signedIn
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                text: "ورود به حساب"
                highlighted: true
                onClicked: sidebarModel.signIn()
            }

            AbstractButton {
                id: accountButton
                objectName: "accountButton"
                visible: sidebarModel.signedIn
                Layout.fillWidth: true
                implicitHeight: 40
                onClicked: userMenu.open()
                contentItem: RowLayout {
                    spacing: 8
                    Rectangle {
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: 13
                        color: "#4f46e5"
                        Label {
                            anchors.centerIn: parent
                            text: sidebarModel.avatarLetter
                            font.pixelSize: 12
                            font.bold: true
                            color: "white"
                        }
                    }
                    Label {
                        objectName: "accountName"
                        Layout.fillWidth: true
                        text: sidebarModel.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: "#111827"
                    }
                }
                background: Item {}

                Popup {
                    id: userMenu
                    objectName: "userMenu"
                    y: -height - 6
                    width: 240
                    padding: 0

                    ColumnLayout {
                        width: parent.width
                        LayoutMirroring.enabled: true
                        LayoutMirroring.childrenInherit: true
                        spacing: 0
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.margins: 14
                            spacing: 6
                            Label {
                                text: sidebarModel.displayName
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.bold: true
                            }
                            Label {
                                visible: text.length > 0
                                text: sidebarModel.mobileText
                                font.pixelSize: 11
                                color: "#6b7280"
                            }
                            Label {
                                visible: text.length > 0
                                text: sidebarModel.emailText
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: "#6b7280"
                            }
                        }
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#e5e7eb" }
                        AbstractButton {
                            objectName: "signOutButton"
                            Layout.fillWidth: true
                            implicitHeight: 40
                            onClicked: {
                                userMenu.close()
                                sidebarModel.signOut()
                            }
                            contentItem: Label {
                                leftPadding: 14
                                rightPadding: 14
                                text: "خروج از حساب"
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: "#dc2626"
                                verticalAlignment: Text.AlignVCenter
                            }
                            background: Item {}
                        }
                    }
                }
            }

            SidebarRow {
                section: ({ name: "settings", title: "تنظیمات", icon: "gearshape" })
                sidebarModel: sidebarModel
            }
        }
    }
}
