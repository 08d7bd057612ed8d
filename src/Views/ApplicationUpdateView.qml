pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The sheet that offers a newer release of the client: what is new, and download and install
// now, or later (not for a mandatory release).
Rectangle {
    id: root
    objectName: "applicationUpdateView"
    color: "#ffffff"

    UpdateSheetModel {
        id: sheet
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                color: "#eef2ff"
                Label { anchors.centerIn: parent; text: "\u2193"; font.pixelSize: 24; font.bold: true; color: "#4f46e5" }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label { text: "نسخه جدید ریوزیز آماده است"; font.pixelSize: 18; font.bold: true; color: "#111827" }
                Label { text: sheet.currentVersionText; font.pixelSize: 11; color: "#6b7280" }
            }
        }

        BusyIndicator {
            visible: !sheet.hasRelease
            running: visible
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
        }

        ColumnLayout {
            objectName: "details"
            visible: sheet.hasRelease
            Layout.fillWidth: true
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Label { objectName: "versionText"; text: sheet.versionText; font.pixelSize: 13; font.bold: true; color: "#4f46e5" }
                Label { visible: text.length > 0; text: sheet.buildText; font.pixelSize: 11; color: "#6b7280" }
                Rectangle {
                    objectName: "mandatoryBadge"
                    visible: sheet.mandatory
                    implicitWidth: badgeText.implicitWidth + 16
                    implicitHeight: badgeText.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(1, 0.23, 0.19, 0.85)
                    Label { id: badgeText; anchors.centerIn: parent; text: "به‌روزرسانی ضروری"; font.pixelSize: 10; font.bold: true; color: "white" }
                }
                Item { Layout.fillWidth: true }
                Label { visible: text.length > 0; text: sheet.sizeText; font.pixelSize: 11; color: "#6b7280" }
            }
            Label {
                visible: text.length > 0
                Layout.fillWidth: true
                text: sheet.minimumSystemText
                font.pixelSize: 11
                color: "#6b7280"
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(180, notes.implicitHeight + 28)
                radius: 12
                color: "#f9fafb"
                border.width: 1
                border.color: "#e5e7eb"
                clip: true
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 14
                    contentHeight: notes.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: notes
                        width: parent.width
                        spacing: 8
                        Label {
                            visible: sheet.notes.length === 0
                            Layout.fillWidth: true
                            text: "توضیحی برای این نسخه ثبت نشده است."
                            font.pixelSize: 12
                            color: "#6b7280"
                        }
                        Repeater {
                            model: sheet.notes
                            delegate: RowLayout {
                                id: note
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 8
                                Label {
                                    visible: note.modelData.kind === "bullet"
                                    text: "•"
                                    font.pixelSize: 13
                                    font.bold: true
                                    color: "#4f46e5"
                                }
                                Label {
                                    Layout.fillWidth: true
                                    wrapMode: Text.Wrap
                                    text: note.modelData.text
                                    textFormat: Text.PlainText
                                    font.pixelSize: note.modelData.kind === "heading" ? 13 : 12
                                    font.bold: note.modelData.kind === "heading"
                                    color: note.modelData.kind === "heading" ? "#111827" : "#6b7280"
                                }
                            }
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; visible: sheet.hasRelease }

        RowLayout {
            visible: sheet.hasRelease
            Layout.fillWidth: true
            spacing: 10
            Button {
                objectName: "installButton"
                Layout.minimumWidth: 150
                highlighted: true
                enabled: !sheet.isDownloading
                text: sheet.installTitle
                font.pixelSize: 13
                font.bold: true
                onClicked: sheet.install()
            }
            Button {
                objectName: "laterButton"
                visible: !sheet.mandatory
                enabled: !sheet.isDownloading
                text: "بعداً"
                font.pixelSize: 13
                onClicked: sheet.later()
            }
            Item { Layout.fillWidth: true }
        }
    }

    // Escape dismisses the sheet unless the release is mandatory.
    Keys.onEscapePressed: sheet.dismiss()
}
