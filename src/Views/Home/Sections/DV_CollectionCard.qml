import QtQuick
import QtQuick.Controls
import Reveziz

// A collection as a tall card: a square cover that zooms a little under the pointer inside its
// fixed rounded frame, the title and up to two lines of description.
AbstractButton {
    id: card

    required property var record
    property bool banded: false

    readonly property bool hasDescription: !!card.record.shortDescription

    objectName: "collectionCard"
    hoverEnabled: true
    implicitHeight: column.implicitHeight
    Accessible.name: "مجموعه: " + card.record.title
    background: null

    Item {
        anchors.fill: parent
        Column {
            id: column
            width: parent.width
            spacing: 10

            Item {
                width: parent.width
                height: width
                clip: true

                Rectangle {
                    anchors.fill: parent
                    radius: 16
                    color: Theme.surfaceElevated
                }
                RemoteImage {
                    anchors.fill: parent
                    url: card.record.coverImage || ""
                    placeholderColor: Theme.surfaceElevated
                    radius: 16
                    zoom: card.hovered ? 1.03 : 1
                    Behavior on zoom { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
                }
            }
            AppText {
                font: AppFont.bold(15)
                color: Theme.foreground
                textFormat: Text.PlainText
                width: parent.width
                maximumLineCount: 1
                elide: Text.ElideRight
                text: card.record.title
            }
            AppText {
                font: AppFont.regular(12)
                textFormat: Text.PlainText
                visible: card.hasDescription
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.6 + 2
                color: Theme.mutedForeground
                text: card.hasDescription ? card.record.shortDescription : ""
            }
        }
    }
}
