pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The row of facts under the hero; the category and creator cells are links.
Rectangle {
    id: root
    property AppDetailPage page: AppDetailPage {}
    implicitHeight: 56
    radius: 10
    color: Theme.card
    border.color: Theme.border
    border.width: 0.5

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: root.page.metaCells
            delegate: RowLayout {
                id: cell
                required property var modelData
                required property int index
                readonly property bool linked: modelData.action !== "none"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                Rectangle {
                    Layout.fillHeight: true
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    implicitWidth: 1
                    visible: cell.index > 0
                    color: Theme.border
                }
                Item {
                    objectName: "metaCell_" + cell.index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // A linked cell is a button to the keyboard and to a screen reader.
                    activeFocusOnTab: cell.linked
                    Accessible.role: cell.linked ? Accessible.Link : Accessible.StaticText
                    Accessible.name: cell.modelData.title + "، " + cell.modelData.value
                    Accessible.onPressAction: if (cell.linked) root.page.openMetaCell(cell.index)
                    Keys.onSpacePressed: if (cell.linked) root.page.openMetaCell(cell.index)
                    Keys.onReturnPressed: if (cell.linked) root.page.openMetaCell(cell.index)
                    Keys.onEnterPressed: if (cell.linked) root.page.openMetaCell(cell.index)
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        spacing: 2
                        Item { Layout.fillHeight: true }
                        AppText {
                            Layout.fillWidth: true
                            text: cell.modelData.title
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.regular(11)
                            color: Theme.mutedForeground
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: cell.modelData.value
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font: AppFont.bold(13)
                            color: cell.linked ? Theme.primary : Theme.foreground
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                        }
                        Item { Layout.fillHeight: true }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.linked
                        cursorShape: cell.linked ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: root.page.openMetaCell(cell.index)
                    }
                }
            }
        }
    }
}
