pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One version in the versions modal: badge, version and tags, expand and download buttons,
// and, expanded, the version's requirements.
Rectangle {
    id: root
    objectName: "versionRow_" + (row.id ?? "")
    property var row: ({})
    property AppDetailPage page: AppDetailPage {}
    readonly property bool current: row.current ?? false
    readonly property bool latest: row.latest ?? false
    readonly property bool expanded: row.expanded ?? false
    CatalogueColors { id: colors }

    implicitHeight: column.implicitHeight
    radius: 12
    color: current ? Qt.rgba(colors.primary.r, colors.primary.g, colors.primary.b, 0.05) : colors.background
    border.width: 1
    border.color: current ? Qt.rgba(colors.primary.r, colors.primary.g, colors.primary.b, 0.3) : colors.border

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 16

            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 24
                color: root.current ? Qt.rgba(colors.primary.r, colors.primary.g, colors.primary.b, 0.15) : colors.surface
                CatalogueIcon {
                    anchors.centerIn: parent
                    name: root.latest ? "star.fill" : "app.badge"
                    size: 20
                    color: root.current ? colors.primary : colors.mutedForeground
                }
            }
            ColumnLayout {
                spacing: 4
                Text {
                    text: root.row.versionLine ?? ""
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.bold: true
                    font.pixelSize: 15
                    color: colors.foreground
                }
                RowLayout {
                    spacing: 8
                    Text {
                        visible: root.latest
                        text: "جدید‌ترین نسخه"
                        textFormat: Text.PlainText
                        font.family: "Vazirmatn"
                        font.pixelSize: 12
                        color: colors.success
                    }
                    Text {
                        visible: root.current
                        text: "نسخه فعلی"
                        textFormat: Text.PlainText
                        font.family: "Vazirmatn"
                        font.pixelSize: 12
                        color: colors.primary
                    }
                }
            }
            Item { Layout.fillWidth: true }
            RoundButton {
                objectName: "expandButton"
                visible: !root.current
                flat: true
                implicitWidth: 28
                implicitHeight: 28
                text: root.expanded ? "⌃" : "ⓘ"
                onClicked: root.page.toggleVersion(root.row.id)
            }
            Rectangle {
                visible: root.current
                implicitWidth: currentBadge.implicitWidth + 32
                implicitHeight: currentBadge.implicitHeight + 16
                radius: 8
                color: Qt.rgba(colors.success.r, colors.success.g, colors.success.b, 0.1)
                Text {
                    id: currentBadge
                    anchors.centerIn: parent
                    text: "نسخه فعلی"
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.weight: Font.Medium
                    font.pixelSize: 12
                    color: colors.success
                }
            }
            Button {
                objectName: "versionDownloadButton"
                visible: !root.current
                font.family: "Vazirmatn"
                font.weight: Font.Medium
                font.pixelSize: 12
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                contentItem: Text {
                    text: "دریافت"
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.weight: Font.Medium
                    font.pixelSize: 12
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    radius: 8
                    color: colors.primary
                }
                onClicked: root.page.downloadVersion(root.row.id)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root.expanded
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: 1
                color: colors.border
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                visible: root.row.loading ?? false
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    implicitWidth: 24
                    implicitHeight: 24
                    running: parent.visible
                }
                Text {
                    text: "در حال بارگذاری..."
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.pixelSize: 12
                    color: colors.mutedForeground
                }
                Item { Layout.fillWidth: true }
            }
            VersionRequirementsPanel {
                Layout.fillWidth: true
                visible: !(root.row.loading ?? false) && root.row.panel !== undefined
                panel: root.row.panel ?? ({})
                onToggled: root.page.toggleRequirement(root.row.id)
            }
        }
    }
}
