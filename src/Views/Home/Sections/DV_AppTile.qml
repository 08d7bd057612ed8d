import QtQuick
import QtQuick.Controls
import Reveziz

// A small card of one item: logo, title, version pill and size, centred; it rises and shows a
// border under the pointer.
AbstractButton {
    id: tile

    required property var record

    readonly property bool hasVersion: !!tile.record.version
    readonly property bool hasSize: tile.record.sizeLabel !== undefined && tile.record.sizeLabel !== null

    objectName: "appTile"
    hoverEnabled: true
    implicitHeight: column.implicitHeight + 32
    Accessible.name: DiscoverLayout.titleAndSize(tile.record)

    background: Rectangle {
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: tile.hovered ? Theme.borderHover : "transparent"
        Behavior on border.color { ColorAnimation { duration: 320; easing.type: Easing.OutCubic } }
    }

    transform: Translate {
        y: tile.hovered ? -3 : 0
        Behavior on y { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
    }

    Item {
        anchors.fill: parent
        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 18
            spacing: 7

            Item {
                width: parent.width
                height: 62
                DV_Logo {
                    anchors.horizontalCenter: parent.horizontalCenter
                    url: tile.record.logo || ""
                    size: 60
                    radius: 14
                }
            }
            AppText {
                font: AppFont.bold(13)
                color: Theme.foreground
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
                text: tile.record.title
            }
            Item {
                visible: tile.hasVersion
                width: parent.width
                height: pill.height
                Rectangle {
                    id: pill
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, versionText.implicitWidth + 16)
                    height: versionText.implicitHeight + 4
                    radius: 6
                    color: Theme.background
                    AppText {
                        id: versionText
                        font: AppFont.regular(11)
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 16)
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: Theme.mutedForeground
                        text: tile.hasVersion ? DiscoverLayout.persianDigits(tile.record.version) : ""
                    }
                }
            }
            AppText {
                font: AppFont.bold(11)
                color: Theme.foreground
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: tile.hasSize ? tile.record.sizeLabel : " "
            }
        }
    }
}
