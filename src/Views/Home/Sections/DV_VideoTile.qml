import QtQuick
import QtQuick.Controls
import Reveziz

// A video: a 16:9 thumbnail with the play symbol and the views badge, and the title; a press
// opens the video's page on the website in the browser.
AbstractButton {
    id: tile

    required property var record

    readonly property string badge: DiscoverLayout.viewsBadge(tile.record.views)

    objectName: "videoTile"
    hoverEnabled: true
    implicitHeight: column.implicitHeight
    Accessible.name: "ویدیو: " + tile.record.title
    background: null
    onClicked: DiscoverLayout.openVideo(tile.record.slug)

    Item {
        anchors.fill: parent
        Column {
            id: column
            width: parent.width
            spacing: 10

            Item {
                width: parent.width
                height: width * 9 / 16
                clip: true

                RemoteImage {
                    anchors.fill: parent
                    url: tile.record.thumbnail || ""
                    placeholderColor: Theme.surfaceElevated
                    radius: 12
                    scale: tile.hovered ? 1.03 : 1
                    Behavior on scale { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 42
                    height: 42
                    radius: 21
                    color: Qt.rgba(0, 0, 0, 0.55)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "play.fill"
                        size: 15
                        color: "white"
                    }
                }
                Rectangle {
                    visible: tile.badge.length > 0
                    // The bottom trailing (left) corner.
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    width: badgeText.implicitWidth + 16
                    height: badgeText.implicitHeight + 4
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.62)
                    AppText {
                        id: badgeText
                        font: AppFont.bold(11)
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        color: "white"
                        text: tile.badge
                    }
                }
            }
            AppText {
                font: AppFont.bold(13)
                color: Theme.foreground
                textFormat: Text.PlainText
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                text: tile.record.title
            }
        }
    }
}
