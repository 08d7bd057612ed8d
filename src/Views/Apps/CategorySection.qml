pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// One section of the categories page: its title and a grid of four columns of tiles, or eight
// placeholders while the list is empty.
ColumnLayout {
    id: root
    property string title
    // The view model's list of categories (rows with `record`, `name` and `slug`).
    property var items: null
    readonly property int itemCount: items ? items.count : 0
    property string type: "apps"
    property color accent: "black"
    CatalogueColors { id: colors }
    spacing: 14

    Text {
        text: root.title
        textFormat: Text.PlainText
        font.family: "Vazirmatn"
        font.bold: true
        font.pixelSize: 18
        color: colors.foreground
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 12
        rowSpacing: 12

        Repeater {
            model: root.itemCount === 0 ? 8 : 0
            delegate: Rectangle {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                implicitHeight: 80
                radius: 14
                color: colors.muted
            }
        }
        Repeater {
            model: root.items
            delegate: Rectangle {
                id: tile
                required property var record
                objectName: "categoryTile_" + record.slug
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                implicitHeight: tileColumn.implicitHeight + 32
                radius: 10
                color: colors.card
                border.color: colors.border
                border.width: 1
                ColumnLayout {
                    id: tileColumn
                    anchors.centerIn: parent
                    width: parent.width - 16
                    spacing: 8
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.18)
                        CatalogueIcon {
                            anchors.centerIn: parent
                            name: CatalogueText.categoryIcon(tile.record.slug)
                            size: 16
                            color: root.accent
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tile.record.name
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.family: "Vazirmatn"
                        font.weight: Font.Medium
                        font.pixelSize: 12
                        color: colors.foreground
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: CatalogueText.openCategory(AppState, tile.record, root.type)
                }
            }
        }
    }
}
