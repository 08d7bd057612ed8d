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
    CatalogueColors { id: colors }

    objectName: "appListRow_" + (item.slug ?? "")
    implicitHeight: 56
    radius: 8
    color: isSelected ? colors.primary : hover.hovered ? colors.hover : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: item.title ?? ""
    Accessible.selected: isSelected

    HoverHandler { id: hover }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        CatalogueImage {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            url: root.item.logo
            placeholderColor: colors.surfaceElevated
            radius: 9
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.item.title ?? ""
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.weight: Font.Medium
                font.pixelSize: 13
                color: root.isSelected ? "white" : colors.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: CatalogueText.listSubtitle(root.item)
                textFormat: Text.PlainText
                font.family: "Vazirmatn"
                font.pixelSize: 11
                color: root.isSelected ? Qt.rgba(1, 1, 1, 0.85) : colors.mutedForeground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
