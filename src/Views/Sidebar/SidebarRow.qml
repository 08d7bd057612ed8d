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
    Layout.fillWidth: true
    implicitHeight: 28
    Accessible.name: section.title
    onClicked: sidebarModel.select(section.name)

    background: Rectangle {
        radius: 6
        color: row.selected ? "#e0e7ff" : "transparent"
    }
    contentItem: RowLayout {
        spacing: 8
        Item {
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            implicitWidth: 18
            implicitHeight: 18
            Rectangle {
                anchors.centerIn: parent
                width: 14
                height: 14
                radius: 7
                color: "transparent"
                border.width: 2
                border.color: "#4f46e5"
            }
        }
        Label {
            text: row.section.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: row.selected ? Font.Medium : Font.Normal
            color: "#111827"
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
        Label {
            objectName: "downloadsCount"
            Layout.leftMargin: 8
            visible: row.section.name === "downloads" && text.length > 0
            text: row.sidebarModel ? row.sidebarModel.downloadsCountText : ""
            font.pixelSize: 12
            color: "#6b7280"
        }
        Label {
            objectName: "updateBadge"
            Layout.leftMargin: 8
            Layout.minimumWidth: 18
            visible: row.section.name === "installed" && row.sidebarModel !== null
                     && row.sidebarModel.installedAccessory === "badge"
            Layout.preferredHeight: 18
            leftPadding: 6
            rightPadding: 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: row.sidebarModel ? row.sidebarModel.updateBadgeText : ""
            Accessible.name: row.sidebarModel ? row.sidebarModel.updateBadgeLabel : ""
            font.pixelSize: 11
            font.bold: true
            color: "white"
            background: Rectangle {
                radius: 9
                color: "#dc2626"
            }
        }
        BusyIndicator {
            Layout.leftMargin: 8
            visible: row.section.name === "installed" && row.sidebarModel !== null
                     && row.sidebarModel.installedAccessory === "spinner"
            running: visible
            implicitWidth: 14
            implicitHeight: 14
        }
        Label {
            Layout.leftMargin: 8
            visible: row.section.name === "settings"
            text: "Ctrl+,"
            LayoutMirroring.enabled: false
            font.pixelSize: 11
            color: "#6b7280"
        }
    }
}
