pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The connection-help screen: what is wrong with the connection, a re-check of the service,
// and on request a comparison of public DNS resolvers with a tip when one of them works.
Flickable {
    id: root
    objectName: "offlineView"
    contentWidth: width
    contentHeight: content.implicitHeight + 80
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    DiagnosticsModel {
        id: diagnostics
    }

    component StatusLine: Rectangle {
        id: line
        property string icon
        property color tint
        property string text
        Layout.fillWidth: true
        implicitHeight: 40
        radius: 10
        color: "#f3f4f6"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8
            Rectangle { implicitWidth: 10; implicitHeight: 10; radius: 5; color: line.tint }
            Label {
                text: line.text
                font.pixelSize: 12
                font.weight: Font.Medium
                color: "#111827"
            }
            Item { Layout.fillWidth: true }
        }
    }

    ColumnLayout {
        id: content
        x: 40
        y: 30
        width: root.width - 80
        spacing: 22

        // The header, in the tone of the connection's state.
        ColumnLayout {
            objectName: "hero"
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 72
                implicitHeight: 72
                radius: 36
                color: diagnostics.heroTone === "warning" ? "#fef3c7" : "#fee2e2"
                Label {
                    anchors.centerIn: parent
                    text: "!"
                    font.pixelSize: 30
                    font.bold: true
                    color: diagnostics.heroTone === "warning" ? "#d97706" : "#dc2626"
                }
            }
            Label {
                objectName: "heroTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: diagnostics.heroTitle
                font.pixelSize: 17
                font.bold: true
                color: "#111827"
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: diagnostics.heroMessage
                font.pixelSize: 12
                color: "#6b7280"
            }
            Button {
                objectName: "retryButton"
                Layout.alignment: Qt.AlignHCenter
                text: "تلاش مجدد"
                onClicked: diagnostics.retry()
            }
        }

        ColumnLayout {
            objectName: "summary"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: diagnostics.statusLines
                delegate: StatusLine {
                    required property var modelData
                    icon: modelData.icon
                    tint: modelData.color === "danger" ? "#dc2626" : modelData.color === "success" ? "#16a34a" : "#d97706"
                    text: modelData.text
                }
            }
            AbstractButton {
                objectName: "toggleButton"
                visible: !diagnostics.offline
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                leftPadding: 14
                rightPadding: 14
                topPadding: 7
                bottomPadding: 7
                onClicked: diagnostics.toggle()
                background: Rectangle { radius: height / 2; color: "#eef2ff" }
                contentItem: Label {
                    text: (diagnostics.showDiagnostic ? "\u25B4 " : "\u25BE ") + diagnostics.toggleTitle
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: "#4f46e5"
                }
            }
        }

        Rectangle {
            objectName: "diagnosticCard"
            visible: diagnostics.showDiagnostic
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 32
            radius: 14
            color: "#ffffff"
            border.width: 1
            border.color: "#e5e7eb"

            ColumnLayout {
                id: card
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Label { text: "بررسی DNS سرور‌ها"; font.pixelSize: 13; font.bold: true; color: "#111827" }
                        Label { text: "سرور ریوزیز با چند DNS مختلف بررسی می‌شود"; font.pixelSize: 10; color: "#6b7280" }
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "runButton"
                        enabled: !diagnostics.isRunning
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 6
                        bottomPadding: 6
                        onClicked: diagnostics.run()
                        background: Rectangle { radius: height / 2; color: "#eef2ff" }
                        contentItem: Label { text: "اجرای مجدد"; font.pixelSize: 11; font.weight: Font.Medium; color: "#4f46e5" }
                    }
                }

                BusyIndicator {
                    visible: diagnostics.isRunning && diagnostics.rows.length === 0
                    running: visible
                    Layout.alignment: Qt.AlignHCenter
                    Layout.margins: 24
                }

                Repeater {
                    model: diagnostics.rows
                    delegate: Rectangle {
                        id: providerRow
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: 48
                        radius: 10
                        color: "#f3f4f6"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            Rectangle {
                                implicitWidth: 12
                                implicitHeight: 12
                                radius: 6
                                color: providerRow.modelData.ok ? "#16a34a" : "#dc2626"
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1
                                Label {
                                    text: providerRow.modelData.provider
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    color: "#111827"
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: providerRow.modelData.detail
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 10
                                    color: "#6b7280"
                                }
                            }
                            Label {
                                text: providerRow.modelData.badge
                                font.pixelSize: 10
                                font.bold: true
                                color: providerRow.modelData.ok ? "#16a34a" : "#dc2626"
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "tipBox"
                    visible: diagnostics.hasAnyWorking
                    Layout.fillWidth: true
                    implicitHeight: tip.implicitHeight + 20
                    radius: 10
                    color: Qt.rgba(0.85, 0.47, 0.02, 0.08)
                    border.width: 1
                    border.color: Qt.rgba(0.85, 0.47, 0.02, 0.3)
                    ColumnLayout {
                        id: tip
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 3
                        Label { text: "راهکار پیشنهادی"; font.pixelSize: 11; font.bold: true; color: "#111827" }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: diagnostics.tipText
                            font.pixelSize: 10
                            color: "#6b7280"
                        }
                        AbstractButton {
                            objectName: "networkSettingsButton"
                            visible: diagnostics.canOpenNetworkSettings
                            Layout.topMargin: 2
                            onClicked: diagnostics.openNetworkSettings()
                            contentItem: Label { text: "باز کردن تنظیمات شبکه"; font.pixelSize: 10; font.weight: Font.Medium; color: "#4f46e5" }
                        }
                    }
                }
            }
        }
    }
}
