pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// "You may like": a scrolling row of related items; a tile opens its page.
ColumnLayout {
    id: root
    property var items: []
    signal opened(int index)
    CatalogueColors { id: colors }
    spacing: 16

    Text {
        text: "شاید دوست داشته باشید"
        textFormat: Text.PlainText
        font.family: "Vazirmatn"
        font.bold: true
        font.pixelSize: 20
        color: colors.foreground
    }

    ListView {
        objectName: "relatedRow"
        Layout.fillWidth: true
        Layout.preferredHeight: contentItem.childrenRect.height > 0 ? contentItem.childrenRect.height : 170
        orientation: ListView.Horizontal
        spacing: 16
        clip: true
        model: root.items
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            width: 128
            height: tileColumn.implicitHeight + 28
            radius: 18
            color: colors.surface
            border.color: colors.border
            border.width: 1
            ColumnLayout {
                id: tileColumn
                x: 14
                y: 14
                width: 100
                spacing: 12
                CatalogueImage {
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 100
                    url: tile.modelData.logo
                    placeholderColor: colors.surfaceElevated
                    radius: 22
                    border.color: colors.border
                    border.width: 1
                }
                Text {
                    Layout.preferredWidth: 100
                    text: tile.modelData.title
                    textFormat: Text.PlainText
                    font.family: "Vazirmatn"
                    font.weight: Font.Medium
                    font.pixelSize: 13
                    color: colors.foreground
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.opened(tile.index)
            }
        }
    }
}
