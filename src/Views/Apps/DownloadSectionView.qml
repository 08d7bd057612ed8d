pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One section of the downloads page: its title with the list-wide action, and a card of rows.
ColumnLayout {
    id: sectionView
    objectName: "downloadSection_" + (section.id || "")

    required property var section
    property DownloadsPage page

    readonly property bool attention: section.kind === "attention"

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4

        Label {
            text: sectionView.section.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.bold: true
            color: palette.placeholderText
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "sectionAction_" + sectionView.section.id
            visible: sectionView.section.actionLabel.length > 0
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            onClicked: sectionView.page.runSectionAction(sectionView.section.id)
            contentItem: Label {
                text: sectionView.section.actionLabel
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: palette.highlight
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight
        radius: 10
        clip: true
        color: sectionView.attention ? Qt.rgba(0.85, 0.47, 0.02, 0.05) : palette.base
        border.width: 0.5
        border.color: sectionView.attention ? Qt.rgba(0.85, 0.47, 0.02, 0.35) : palette.mid

        Column {
            id: rows
            width: parent.width

            Repeater {
                model: sectionView.section.rows
                delegate: Column {
                    id: rowBox
                    required property var modelData
                    required property int index
                    width: rows.width

                    Rectangle {
                        visible: rowBox.index > 0
                        x: rowBox.LayoutMirroring.enabled ? 0 : 62
                        width: parent.width - 62
                        height: 1
                        color: palette.mid
                    }
                    DownloadListRow {
                        width: parent.width
                        row: rowBox.modelData
                        page: sectionView.page
                    }
                }
            }
        }
    }
}
