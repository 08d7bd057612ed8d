pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// Every version of the item, each row expandable to its requirements and downloadable.
Item {
    id: root
    objectName: "versionsModal"
    property AppDetailPage page: AppDetailPage {}
    CatalogueColors { id: colors }

    Rectangle {
        objectName: "versionsBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea {
            anchors.fill: parent
            onClicked: root.page.showVersionsModal = false
        }
    }

    Rectangle {
        id: panel
        objectName: "versionsPanel"
        anchors.centerIn: parent
        width: 650
        height: panelColumn.implicitHeight
        radius: 16
        color: colors.background
        clip: true
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: panelColumn
            width: parent.width
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 48
                color: colors.surface
                RowLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 24
                    Text {
                        text: "نسخه‌های موجود"
                        textFormat: Text.PlainText
                        font.family: "Vazirmatn"
                        font.bold: true
                        font.pixelSize: 20
                        color: colors.foreground
                    }
                    Item { Layout.fillWidth: true }
                    RoundButton {
                        objectName: "versionsCloseButton"
                        implicitWidth: 28
                        implicitHeight: 28
                        text: "✕"
                        flat: true
                        onClicked: root.page.showVersionsModal = false
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: colors.border
            }
            ListView {
                id: list
                objectName: "versionsList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(500, contentHeight + 48)
                topMargin: 24
                bottomMargin: 24
                spacing: 12
                clip: true
                model: root.page.versionRows
                ScrollBar.vertical: ScrollBar {}
                delegate: VersionRow {
                    required property var modelData
                    x: 24
                    width: list.width - 48
                    row: modelData
                    page: root.page
                }
            }
        }
    }
}
