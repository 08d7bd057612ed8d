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
    // Taller than its sheet, it shows that it scrolls; the keyboard's focus scrolls it too.
    ScrollBar.vertical: ScrollBar {
        objectName: "offlineScrollBar"
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    DiagnosticsModel {
        id: diagnostics
    }
    // The header's title and sentence, for the sheet that shows this screen.
    readonly property string summary: diagnostics.heroTitle + ". " + diagnostics.heroMessage

    component StatusLine: Rectangle {
        id: line
        property string icon
        property color tint
        property string text
        Layout.fillWidth: true
        implicitHeight: lineText.implicitHeight + 20
        radius: 10
        color: Theme.muted
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8
            SymbolIcon { name: line.icon; size: 13; color: line.tint }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                id: lineText
                textFormat: Text.PlainText
                text: line.text
                font: AppFont.medium(12)
                color: Theme.foreground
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

        // The header, in the tone of the connection's state, with the re-check.
        ErrorView {
            objectName: "hero"
            Layout.fillWidth: true
            systemImage: "laptopcomputer"
            title: diagnostics.heroTitle
            message: diagnostics.heroMessage
            tone: diagnostics.heroTone
            showsRetry: true
            onRetry: diagnostics.retry()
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
                    tint: Theme[modelData.color]
                    text: modelData.text
                }
            }
            AbstractButton {
                objectName: "toggleButton"
                Accessible.name: diagnostics.toggleTitle
                visible: !diagnostics.offline
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                leftPadding: 14
                rightPadding: 14
                topPadding: 7
                bottomPadding: 7
                onClicked: diagnostics.toggle()
                background: Rectangle { radius: height / 2; color: Theme.primarySofter }
                contentItem: RowLayout {
                    spacing: 6
                    SymbolIcon { name: diagnostics.toggleIcon; size: 11; color: Theme.primary }
                    Label {
                        Accessible.ignored: ScreenReader.saidAround
                        textFormat: Text.PlainText
                        text: diagnostics.toggleTitle
                        font: AppFont.medium(12)
                        color: Theme.primary
                    }
                }
            }
        }

        Rectangle {
            objectName: "diagnosticCard"
            visible: diagnostics.showDiagnostic
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 32
            radius: 14
            color: Theme.card
            border.width: 1
            border.color: Theme.border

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
                        Label { Accessible.ignored: ScreenReader.saidAround; text: "بررسی DNS سرور‌ها"; font: AppFont.bold(13); color: Theme.foreground }
                        Label { Accessible.ignored: ScreenReader.saidAround; text: "سرور ریوزیز با چند DNS مختلف بررسی می‌شود"; font: AppFont.regular(10); color: Theme.mutedForeground }
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "runButton"
                        Accessible.name: "اجرای مجدد"
                        enabled: !diagnostics.isRunning
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 6
                        bottomPadding: 6
                        onClicked: diagnostics.run()
                        background: Rectangle { radius: height / 2; color: Theme.primarySofter }
                        contentItem: RowLayout {
                            spacing: 4
                            Spinner { visible: diagnostics.isRunning; size: 10; color: Theme.primary }
                            SymbolIcon { visible: !diagnostics.isRunning; name: "arrow.clockwise"; size: 10; color: Theme.primary }
                            Label { Accessible.ignored: ScreenReader.saidAround; text: "اجرای مجدد"; font: AppFont.medium(11); color: Theme.primary }
                        }
                    }
                }

                Item {
                    objectName: "runningSpinner"
                    visible: diagnostics.isRunning && diagnostics.rows.length === 0
                    Layout.fillWidth: true
                    implicitHeight: 24 + 48 + (runWords.visible ? runWords.height + 8 : 0)
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Spinner {
                            id: runSpinner
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 24
                            color: Theme.primary
                        }
                        WaitWords {
                            id: runWords
                            objectName: "diagnosticsWaitWords"
                            anchors.horizontalCenter: parent.horizontalCenter
                            waiting: runSpinner.longWait
                            text: "در انتظار نتیجه‌ی بررسی…"
                            font: AppFont.regular(12)
                            color: Theme.mutedForeground
                        }
                    }
                }

                Repeater {
                    model: diagnostics.rows
                    delegate: Rectangle {
                        id: providerRow
                        required property var modelData
                        Layout.fillWidth: true
                        implicitHeight: rowTexts.implicitHeight + 16
                        radius: 10
                        color: Theme.muted
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            SymbolIcon {
                                name: providerRow.modelData.ok ? "checkmark.circle.fill" : "xmark.circle.fill"
                                size: 14
                                color: providerRow.modelData.ok ? Theme.success : Theme.danger
                            }
                            ColumnLayout {
                                id: rowTexts
                                Layout.fillWidth: true
                                spacing: 1
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    text: providerRow.modelData.provider
                                    textFormat: Text.PlainText
                                    font: AppFont.medium(12)
                                    color: Theme.foreground
                                }
                                Label {
                                    Accessible.ignored: ScreenReader.saidAround
                                    Layout.fillWidth: true
                                    text: providerRow.modelData.detail
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: AppFont.regular(10)
                                    color: Theme.mutedForeground
                                }
                            }
                            PillBadge {
                                text: providerRow.modelData.badge
                                tint: providerRow.modelData.ok ? Theme.success : Theme.danger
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
                    color: Theme.alpha(Theme.warning, 0.08)
                    border.width: 1
                    border.color: Theme.alpha(Theme.warning, 0.3)
                    SymbolIcon {
                        x: parent.width - 10 - width
                        y: 10
                        name: "lightbulb.fill"
                        size: 13
                        color: Theme.warning
                    }
                    ColumnLayout {
                        id: tip
                        x: 10
                        y: 10
                        width: parent.width - 20 - 21
                        spacing: 3
                        Label { Accessible.ignored: ScreenReader.saidAround; text: "راهکار پیشنهادی"; font: AppFont.bold(11); color: Theme.foreground }
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: diagnostics.tipText
                            font: AppFont.regular(10)
                            color: Theme.mutedForeground
                        }
                        AbstractButton {
                            objectName: "networkSettingsButton"
                            Accessible.name: "باز کردن تنظیمات شبکه"
                            visible: diagnostics.canOpenNetworkSettings
                            Layout.topMargin: 2
                            onClicked: diagnostics.openNetworkSettings()
                            contentItem: Label { Accessible.ignored: ScreenReader.saidAround; text: "باز کردن تنظیمات شبکه"; font: AppFont.medium(10); color: Theme.primary }
                        }
                    }
                }
            }
        }
    }
}
