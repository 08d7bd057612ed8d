pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One version's requirements in the versions modal, then its size and date.
ColumnLayout {
    id: root
    // {block: "specs" | "requirement" | "none", specs, requirement, hasToggle, expanded, size, date}
    property var panel: ({})
    signal toggled()
    CatalogueColors { id: colors }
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
        color: colors.surface
        border.color: colors.border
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
                CatalogueIcon {
                    name: "checkmark.shield.fill"
                    size: 14
                    color: colors.primary
                }
                Text {
                    text: "نیازمندی‌ها"
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.bold: true
                    font.pixelSize: 13
                    color: colors.foreground
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "requirementToggle"
                    visible: root.panel.hasToggle ?? false
                    flat: true
                    font.family: "Vazirmatn"
                    font.pixelSize: 11
                    text: (root.panel.expanded ?? false) ? "کمتر" : "بیشتر"
                    onClicked: root.toggled()
                }
            }
            CatalogueHtml {
                Layout.fillWidth: true
                html: root.panel.requirement ?? ""
                fontSize: 12
                color: colors.mutedForeground
                maximumLineCount: (root.panel.expanded ?? false) ? 100000 : 5
                elide: Text.ElideRight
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
            CatalogueIcon {
                name: "arrow.down.circle"
                size: 12
                color: colors.mutedForeground
            }
            Text {
                text: root.panel.size ?? ""
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.pixelSize: 12
                color: colors.mutedForeground
            }
        }
        RowLayout {
            visible: root.panel.date !== undefined
            spacing: 6
            CatalogueIcon {
                name: "calendar"
                size: 12
                color: colors.mutedForeground
            }
            Text {
                text: root.panel.date ?? ""
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.pixelSize: 12
                color: colors.mutedForeground
            }
        }
    }
}
