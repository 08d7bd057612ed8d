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

    implicitHeight: 52
    color: "#ffffff"

    component HistoryButton: AbstractButton {
        id: historyButton
        property string glyph
        implicitWidth: 30
        implicitHeight: 26
        hoverEnabled: false
        ToolTip.visible: historyButton.hovered && historyButton.text.length > 0
        ToolTip.text: historyButton.text
        Accessible.name: historyButton.text
        contentItem: Label {
            text: historyButton.glyph
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: historyButton.enabled ? "#111827" : Qt.rgba(0.42, 0.45, 0.5, 0.5)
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
            color: "#f3f4f6"

            Row {
                id: historyRow
                HistoryButton {
                    objectName: "backButton"
                    glyph: "\u203A"
                    text: "بازگشت"
                    enabled: AppState.canNavigateBack
                    onClicked: AppState.navigateBack()
                }
                Rectangle {
                    width: 1
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#e5e7eb"
                }
                HistoryButton {
                    objectName: "forwardButton"
                    glyph: "\u2039"
                    text: "جلو"
                    enabled: AppState.canNavigateForward
                    onClicked: AppState.navigateForward()
                }
            }
        }

        Row {
            id: breadcrumb
            objectName: "breadcrumb"
            Layout.fillWidth: true
            Layout.minimumWidth: 12
            spacing: 6
            clip: true

            Repeater {
                model: bar.controller ? bar.controller.breadcrumbItems : []

                delegate: Row {
                    id: crumb
                    required property var modelData
                    required property int index
                    spacing: 6

                    Label {
                        visible: crumb.index > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2039"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: "#6b7280"
                    }
                    Label {
                        objectName: "crumb" + crumb.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 260)
                        text: crumb.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 13
                        font.bold: crumb.modelData.bold
                        color: crumb.modelData.bold ? "#111827" : "#6b7280"

                        TapHandler {
                            enabled: crumb.modelData.clickable
                            onTapped: if (bar.controller) bar.controller.breadcrumbRootClicked()
                        }
                    }
                }
            }
        }

        AbstractButton {
            id: searchButton
            objectName: "searchButton"
            implicitWidth: 220
            implicitHeight: 28
            Accessible.name: "جستجو"
            onClicked: bar.searchRequested()
            background: Rectangle {
                radius: 7
                color: "#f3f4f6"
            }
            contentItem: RowLayout {
                spacing: 6
                Label {
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    text: "جستجو"
                    font.pixelSize: 12
                    color: "#6b7280"
                }
                Item { Layout.fillWidth: true }
                Label {
                    Layout.rightMargin: 8
                    Layout.leftMargin: 8
                    text: "Ctrl+K"
                    LayoutMirroring.enabled: false
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: "#6b7280"
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#e5e7eb"
    }
}
