pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// "You may like": a scrolling row of related items; a tile opens its page.
ColumnLayout {
    id: root
    property var items: []
    signal opened(int index)
    spacing: 16

    AppText {
        text: "شاید دوست داشته باشید"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        font: AppFont.bold(20)
        Accessible.role: Accessible.Heading
        Accessible.name: text
        color: Theme.foreground
    }

    ListView {
        objectName: "relatedRow"
        Layout.fillWidth: true
        Layout.preferredHeight: contentItem.childrenRect.height > 0 ? contentItem.childrenRect.height : 170
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AlwaysOff
        }
        spacing: 16
        clip: true
        model: root.items
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            objectName: "relatedTile_" + index
            width: 128
            height: tileColumn.implicitHeight + 28
            radius: 18
            color: Theme.surface
            border.color: Theme.border
            border.width: 1
            ColumnLayout {
                id: tileColumn
                x: 14
                y: 14
                width: 100
                spacing: 12
                Item {
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 100
                    Rectangle {
                        // The shadow under the logo.
                        anchors.fill: parent
                        anchors.topMargin: 4
                        anchors.bottomMargin: -4
                        radius: 22
                        color: Qt.rgba(0, 0, 0, 0.08)
                    }
                    RemoteImage {
                        anchors.fill: parent
                        url: tile.modelData.logo ?? ""
                        placeholderColor: Theme.surfaceElevated
                        radius: 22
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 22
                        color: "transparent"
                        border.color: Theme.border
                        border.width: 1
                    }
                }
                AppText {
                    Layout.preferredWidth: 100
                    text: tile.modelData.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    font: AppFont.medium(13)
                    color: Theme.foreground
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            // The keyboard reaches it and presses it as a button.
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: tile.modelData.title
            Accessible.onPressAction: root.opened(tile.index)
            Keys.onSpacePressed: root.opened(tile.index)
            Keys.onReturnPressed: root.opened(tile.index)
            Keys.onEnterPressed: root.opened(tile.index)
            TapHandler {
                onTapped: root.opened(tile.index)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
