pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// One section of the categories page: its title and a grid of four columns of tiles, or eight
// placeholders while the list is empty (held a few seconds, with words that say what they wait
// for).
ColumnLayout {
    id: root
    property string title
    // The view model's list of categories (rows with `record`, `name` and `slug`).
    property var items: null
    readonly property int itemCount: items ? items.count : 0
    property string type: "apps"
    property color accent: "black"
    spacing: 14

    SectionHeader {
        Layout.fillWidth: true
        title: root.title
    }

    SkeletonWaitWords {
        objectName: "categoriesWaitWords"
        Layout.fillWidth: true
        visible: root.itemCount === 0
        text: "در انتظار پاسخ سرور برای دسته‌ها…"
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 12
        rowSpacing: 12

        Repeater {
            model: root.itemCount === 0 ? 8 : 0
            delegate: SkeletonBlock {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                blockHeight: 80
                cornerRadius: 14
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
                color: Theme.card
                border.color: Theme.border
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
                        color: Theme.alpha(root.accent, 0.18)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: CatalogueText.categoryIcon(tile.record.slug)
                            size: 16
                            color: root.accent
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: tile.record.name
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: AppFont.medium(12)
                        color: Theme.foreground
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                // The keyboard reaches it and presses it as a button.
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: tile.record.name
                Accessible.onPressAction: CatalogueText.openCategory(AppState, tile.record, root.type)
                Keys.onSpacePressed: CatalogueText.openCategory(AppState, tile.record, root.type)
                Keys.onReturnPressed: CatalogueText.openCategory(AppState, tile.record, root.type)
                Keys.onEnterPressed: CatalogueText.openCategory(AppState, tile.record, root.type)
                TapHandler {
                    onTapped: CatalogueText.openCategory(AppState, tile.record, root.type)
                }
            }
        }
    }
}
