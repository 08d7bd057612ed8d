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
    // What lies under the modal holds still while it is open.
    OnScreen.covers: true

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
        // The panel's shadow.
        anchors.centerIn: panel
        anchors.verticalCenterOffset: 12
        width: panel.width + 16
        height: panel.height + 16
        radius: 24
        color: Qt.rgba(0, 0, 0, 0.12)
    }

    Rectangle {
        id: panel
        objectName: "versionsPanel"
        anchors.centerIn: parent
        // 650 wide and its list at most 500 high, or less where the page is smaller (the apps
        // list's pane in a narrow window): it keeps 16 clear of the page's edges.
        width: Math.min(650, root.width - 32)
        height: panelColumn.implicitHeight
        radius: 16
        color: Theme.background
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: "نسخه‌های موجود"
        MouseArea { anchors.fill: parent }
        // Tab stays among the panel's controls, Escape closes it, the focus goes back.
        ModalFocus {
            scope: panel
            // A modal on its way out (fading, no longer taking input) gives the keys back.
            active: root.visible && root.enabled
            onEscapePressed: root.page.showVersionsModal = false
        }

        ColumnLayout {
            id: panelColumn
            width: parent.width
            spacing: 0

            Rectangle {
                id: headerBox
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 48
                color: Theme.surface
                RowLayout {
                    id: header
                    anchors.fill: parent
                    anchors.margins: 24
                    AppText {
                        text: "نسخه‌های موجود"
                        Accessible.role: Accessible.Heading
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: AppFont.bold(20)
                        color: Theme.foreground
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        objectName: "versionsCloseButton"
                        Accessible.name: "بستن"
                        implicitWidth: 24
                        implicitHeight: 24
                        onClicked: root.page.showVersionsModal = false
                        contentItem: SymbolIcon {
                            name: "xmark.circle.fill"
                            size: 24
                            color: Theme.mutedForeground
                        }
                        background: Item {}
                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }
            ListView {
                id: list
                objectName: "versionsList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(500, contentHeight + 48,
                                                 Math.max(0, root.height - 32 - headerBox.implicitHeight - 1))
                topMargin: 24
                bottomMargin: 24
                spacing: 12
                clip: true
                // Kept by id: an expand, a collapse or a record arriving leaves the list where it is.
                model: root.page.versionList
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: VersionRow {
                    required property var record
                    x: 24
                    width: list.width - 48
                    row: record
                    page: root.page
                }
            }
        }
    }
}
