pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One version's requirements in the versions modal, then its size and date.
ColumnLayout {
    id: root
    // {block: "specs" | "requirement" | "none", specs, requirement, hasToggle, expanded, size, date}
    property var panel: ({})
    signal toggled()
    spacing: 12

    CompatibilitySpecsView {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: root.panel.block === "specs"
        specs: root.panel.specs ?? ({})
        compact: true
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: root.panel.block === "requirement"
        implicitHeight: box.implicitHeight + 24
        radius: 8
        color: Theme.surface
        border.color: Theme.border
        border.width: 1
        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 8
            RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "checkmark.shield.fill"
                    size: 14
                    color: Theme.primary
                }
                AppText {
                    text: "نیازمندی‌ها"
                    Accessible.role: Accessible.Heading
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    font: AppFont.bold(13)
                    color: Theme.foreground
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    objectName: "requirementToggle"
                    Accessible.name: (root.panel.expanded ?? false) ? "نمایش کمتر" : "نمایش بیشتر"
                    visible: root.panel.hasToggle ?? false
                    onClicked: root.toggled()
                    contentItem: RowLayout {
                        spacing: 4
                        AppText {
                            text: (root.panel.expanded ?? false) ? "کمتر" : "بیشتر"
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.medium(11)
                            color: Theme.primary
                        }
                        SymbolIcon {
                            name: (root.panel.expanded ?? false) ? "chevron.up" : "chevron.down"
                            size: 10
                            color: Theme.primary
                        }
                    }
                    background: Item {}
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
            Item {
                // Five lines while collapsed, the whole text while expanded.
                Layout.fillWidth: true
                implicitHeight: (root.panel.expanded ?? false) ? requirementText.implicitHeight
                                : Math.min(requirementText.implicitHeight, 5 * (lines.lineSpacing + 6))
                clip: true
                FontMetrics {
                    id: lines
                    font: AppFont.regular(12)
                }
                HTMLText {
                    id: requirementText
                    width: parent.width
                    html: root.panel.requirement ?? ""
                    fontSize: 12
                    color: Theme.mutedForeground
                }
            }
        }
    }

    RowLayout {
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 12
        spacing: 16
        RowLayout {
            visible: root.panel.size !== undefined
            spacing: 6
            SymbolIcon {
                name: "arrow.down.circle"
                size: 12
                color: Theme.mutedForeground
            }
            AppText {
                text: root.panel.size ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.regular(12)
                color: Theme.mutedForeground
            }
        }
        RowLayout {
            visible: root.panel.date !== undefined
            spacing: 6
            SymbolIcon {
                name: "calendar"
                size: 12
                color: Theme.mutedForeground
            }
            AppText {
                text: root.panel.date ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.regular(12)
                color: Theme.mutedForeground
            }
        }
    }
}
