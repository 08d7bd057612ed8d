import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One section row of the sidebar: its icon, title and trailing accessory (the running
// downloads, the update badge or a spinner, the settings shortcut).
AbstractButton {
    id: row

    property var section: ({ name: "", title: "", icon: "" })
    property SidebarModel sidebarModel
    readonly property bool selected: sidebarModel !== null && sidebarModel.activeSection === section.name

    objectName: "row_" + section.name

    // Chosen by a click, Space or Return: the section's page takes the keyboard.
    signal chosen()
    Layout.fillWidth: true
    implicitHeight: 28
    Accessible.name: section.title
    Accessible.role: Accessible.Button
    Accessible.selected: selected
    onClicked: {
        sidebarModel.select(section.name)
        row.chosen()
    }
    // The rows are one list to the keyboard: Up and Down select the neighbouring section, whose
    // row takes the focus.
    Keys.onUpPressed: sidebarModel.step(section.name, -1)
    Keys.onDownPressed: sidebarModel.step(section.name, 1)

    Connections {
        target: row.sidebarModel
        function onFocusRequested(name: string) {
            if (name === row.section.name)
                row.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    background: Rectangle {
        radius: 6
        color: row.selected ? Theme.selection : "transparent"
    }
    // The label is inset by 8 at both ends. (A layout's own margins follow the mirroring: an
    // item's right margin in this right-to-left row lies on its left.)
    leftPadding: 8
    rightPadding: 8
    contentItem: RowLayout {
        spacing: 8
        Item {
            objectName: "icon_" + row.section.name
            implicitWidth: 18
            implicitHeight: 18
            SymbolIcon {
                anchors.centerIn: parent
                visible: row.section.name !== "downloads"
                name: row.section.icon
                size: 13
                color: Theme.primary
            }
            // Only the downloads row has the ring and the dot.
            Loader {
                anchors.fill: parent
                Component.onCompleted: {
                    if (row.section.name === "downloads")
                        setSource("DownloadsSidebarIcon.qml", { sidebarModel: row.sidebarModel, symbol: row.section.icon })
                }
            }
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            objectName: "title_" + row.section.name
            text: row.section.title
            textFormat: Text.PlainText
            font: row.selected ? AppFont.medium(13) : AppFont.regular(13)
            color: Theme.foreground
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 20
            Layout.alignment: Qt.AlignBaseline
        }
        Item {
            Layout.minimumWidth: 4
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            objectName: "downloadsCount"
            visible: row.section.name === "downloads" && text.length > 0
            textFormat: Text.PlainText
            text: row.sidebarModel ? row.sidebarModel.downloadsCountText : ""
            font: AppFont.regular(12)
            color: Theme.mutedForeground
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            objectName: "updateBadge"
            Layout.minimumWidth: 18
            visible: row.section.name === "installed" && row.sidebarModel !== null
                     && row.sidebarModel.installedAccessory === "badge"
            Layout.preferredHeight: 18
            leftPadding: 6
            rightPadding: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: row.sidebarModel ? row.sidebarModel.updateBadgeText : ""
            Accessible.name: row.sidebarModel ? row.sidebarModel.updateBadgeLabel : ""
            font: AppFont.bold(11)
            color: "white"
            background: Rectangle {
                radius: height / 2
                color: Theme.danger
            }
        }
        Item {
            implicitWidth: 14
            implicitHeight: 14
            visible: row.section.name === "installed" && row.sidebarModel !== null
                     && row.sidebarModel.installedAccessory === "spinner"
            Loader {
                anchors.centerIn: parent
                active: row.section.name === "installed"
                sourceComponent: Spinner {
                    size: 10
                    color: Theme.mutedForeground
                }
            }
        }
        Label {
            Accessible.ignored: ScreenReader.saidAround
            objectName: "shortcutHint"
            visible: row.section.name === "settings"
            text: row.section.name === "settings" ? "Ctrl+," : ""
            textFormat: Text.PlainText
            // On the title's line: the Persian font's tall ascent would lift Latin letters
            // that are only centred.
            Layout.alignment: Qt.AlignBaseline
            LayoutMirroring.enabled: false
            font.pixelSize: 11
            color: Theme.mutedForeground
        }
    }
}
