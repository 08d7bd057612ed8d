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
    // The version as a reader reads it ("۲.۱"), for the names of the row and its buttons.
    readonly property string versionText: CatalogueText.toPersian(row.version ?? "")

    implicitHeight: column.implicitHeight
    radius: 12
    color: current ? Theme.alpha(Theme.primary, 0.05) : Theme.background
    border.width: 1
    border.color: current ? Theme.alpha(Theme.primary, 0.3) : Theme.border
    // One item of the list for a screen reader, named by its version and tags; its buttons
    // carry the version too.
    Accessible.role: Accessible.ListItem
    Accessible.name: [root.row.versionLine ?? "", root.latest ? "جدید‌ترین نسخه" : "",
                      root.current ? "نسخه فعلی" : ""].filter(part => part.length > 0).join("، ")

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
                color: root.current ? Theme.alpha(Theme.primary, 0.15) : Theme.surface
                SymbolIcon {
                    anchors.centerIn: parent
                    name: root.latest ? "star.fill" : "app.badge"
                    size: 20
                    color: root.current ? Theme.primary : Theme.mutedForeground
                }
            }
            ColumnLayout {
                spacing: 4
                // The version and its tags are read in the row's name.
                AppText {
                    Accessible.ignored: true
                    text: root.row.versionLine ?? ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    font: AppFont.bold(15)
                    color: Theme.foreground
                }
                RowLayout {
                    spacing: 8
                    AppText {
                        visible: root.latest
                        Accessible.ignored: true
                        text: "جدید‌ترین نسخه"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.regular(12)
                        color: Theme.success
                    }
                    AppText {
                        visible: root.current
                        Accessible.ignored: true
                        text: "نسخه فعلی"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.regular(12)
                        color: Theme.primary
                    }
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "expandButton"
                Accessible.name: (root.expanded ? "بستن جزئیات نسخه‌ی " : "جزئیات نسخه‌ی ") + root.versionText
                visible: !root.current
                implicitWidth: 24
                implicitHeight: 24
                onClicked: root.page.toggleVersion(root.row.id)
                contentItem: SymbolIcon {
                    name: root.expanded ? "chevron.up.circle.fill" : "info.circle.fill"
                    size: 20
                    color: Theme.mutedForeground
                }
                background: Item {}
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
            Rectangle {
                objectName: "currentVersionBadge"
                visible: root.current
                implicitWidth: currentBadge.implicitWidth + 32
                implicitHeight: currentBadge.implicitHeight + 16
                radius: 8
                color: Theme.alpha(Theme.success, 0.1)
                RowLayout {
                    id: currentBadge
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        name: "checkmark.circle.fill"
                        size: 16
                        color: Theme.success
                    }
                    AppText {
                        Accessible.ignored: true
                        text: "نسخه فعلی"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.medium(12)
                        color: Theme.success
                    }
                }
            }
            AbstractButton {
                objectName: "versionDownloadButton"
                Accessible.name: "دانلود نسخه‌ی " + root.versionText
                visible: !root.current
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                scale: pressed ? 0.96 : 1
                onClicked: root.page.downloadVersion(root.row.id)
                contentItem: RowLayout {
                    spacing: 6
                    SymbolIcon {
                        name: "arrow.down.circle.fill"
                        size: 16
                        color: "white"
                    }
                    AppText {
                        text: "دریافت"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.medium(12)
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.primary
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        // The details move in from their top edge as they fade in, and go back the same way, over
        // 0.2 s; the row grows and shrinks with them. With reduced motion they come and go at once.
        Item {
            objectName: "versionDetailsSlot"
            Layout.fillWidth: true
            implicitHeight: details.height * details.presence
            visible: details.presence > 0
            clip: true
            FadingLayer {
                id: details
                objectName: "versionDetails"
                width: parent.width
                height: detailsColumn.implicitHeight
                y: -(1 - presence) * height
                shown: root.expanded
                duration: 200
                ColumnLayout {
                    id: detailsColumn
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        implicitHeight: 1
                        color: Theme.border
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 12
                        Layout.bottomMargin: 12
                        visible: root.row.loading ?? false
                        Item { Layout.fillWidth: true }
                        Spinner {
                            size: 16
                            color: Theme.primary
                        }
                        AppText {
                            text: "در حال بارگذاری..."
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.regular(12)
                            color: Theme.mutedForeground
                        }
                        Item { Layout.fillWidth: true }
                    }
                    VersionRequirementsPanel {
                        objectName: "versionRequirements"
                        Layout.fillWidth: true
                        visible: !(root.row.loading ?? false) && root.row.panel !== undefined
                        panel: root.row.panel ?? ({})
                        onToggled: root.page.toggleRequirement(root.row.id)
                    }
                }
            }
        }
    }
}
