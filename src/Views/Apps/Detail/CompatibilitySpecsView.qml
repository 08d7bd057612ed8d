pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// A version's requirements: the verdict banners, then a card of labelled rows.
ColumnLayout {
    id: root
    // {rows: [{icon, label, value, note, lines, success}], banners: [style]}
    property var specs: ({})
    property bool compact: false
    spacing: 10

    Repeater {
        model: root.specs.banners ?? []
        delegate: CompatibilityBanner {
            required property var modelData
            Layout.fillWidth: true
            style: modelData
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight
        color: Theme.surface
        radius: root.compact ? 8 : 12
        border.color: Theme.border
        border.width: 1
        clip: true

        ColumnLayout {
            id: rowsColumn
            width: parent.width
            spacing: 0
            Repeater {
                model: root.specs.rows ?? []
                delegate: ColumnLayout {
                    id: rowItem
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        visible: rowItem.index > 0
                        color: Theme.border
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + (root.compact ? 16 : 24)
                        color: rowItem.modelData.success ? Theme.alpha(Theme.success, 0.06) : "transparent"
                        RowLayout {
                            id: line
                            anchors.fill: parent
                            anchors.leftMargin: root.compact ? 12 : 16
                            anchors.rightMargin: root.compact ? 12 : 16
                            anchors.topMargin: root.compact ? 8 : 12
                            anchors.bottomMargin: root.compact ? 8 : 12
                            spacing: 12
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: root.compact ? 28 : 34
                                implicitHeight: implicitWidth
                                radius: 8
                                color: rowItem.modelData.success ? Theme.alpha(Theme.success, 0.15) : Theme.muted
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    name: rowItem.modelData.icon
                                    size: root.compact ? 13 : 15
                                    color: rowItem.modelData.success ? Theme.success : Theme.mutedForeground
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                spacing: 2
                                AppText {
                                    Layout.fillWidth: true
                                    text: rowItem.modelData.label
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignLeft
                                    wrapMode: Text.Wrap
                                    font: AppFont.regular(root.compact ? 11 : 12)
                                    color: Theme.mutedForeground
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    visible: rowItem.modelData.value !== ""
                                    text: rowItem.modelData.value
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignLeft
                                    wrapMode: Text.Wrap
                                    font: AppFont.bold(root.compact ? 12 : 13)
                                    color: rowItem.modelData.success ? Theme.success : Theme.foreground
                                }
                                Repeater {
                                    model: rowItem.modelData.lines
                                    delegate: AppText {
                                        required property string modelData
                                        Layout.fillWidth: true
                                        text: "• " + modelData
                                        Accessible.name: modelData
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font: AppFont.regular(root.compact ? 12 : 13)
                                        color: Theme.foreground
                                    }
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    visible: rowItem.modelData.note !== undefined
                                    text: rowItem.modelData.note ?? ""
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignLeft
                                    wrapMode: Text.Wrap
                                    font: AppFont.regular(root.compact ? 11 : 12)
                                    color: Theme.mutedForeground
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
