pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// One entry of the apps or games list: logo, title, subtitle and a ring while downloading.
Rectangle {
    id: root
    property var item: ({})
    property bool isSelected: false
    signal clicked()

    objectName: "appListRow_" + (item.slug ?? "")
    implicitHeight: 56
    radius: 8
    color: isSelected ? Theme.primary : hover.hovered ? Theme.hover : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.name: item.title ?? ""
    Accessible.selected: isSelected

    HoverHandler { id: hover }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        RemoteImage {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            url: root.item.logo ?? ""
            placeholderColor: Theme.surfaceElevated
            radius: 9
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            // The title is read in the row's name.
            AppText {
                Accessible.ignored: true
                Layout.fillWidth: true
                text: root.item.title ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.medium(13)
                color: root.isSelected ? "white" : Theme.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            AppText {
                Layout.fillWidth: true
                text: CatalogueText.listSubtitle(root.item)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: AppFont.regular(11)
                color: root.isSelected ? Qt.rgba(1, 1, 1, 0.85) : Theme.mutedForeground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        MiniDownloadRing {
            objectName: "listRowRing"
            slug: root.item.slug ?? ""
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
