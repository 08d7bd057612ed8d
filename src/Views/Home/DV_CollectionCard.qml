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
                    color: "#ededf0" /* Theme.surfaceElevated */
                }
                DV_Picture {
                    anchors.fill: parent
                    url: card.record.coverImage || ""
                    placeholderColor: "#ededf0" /* Theme.surfaceElevated */
                    radius: 16
                    scale: card.hovered ? 1.03 : 1
                    Behavior on scale { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
                }
            }
            DV_Text {
                width: parent.width
                size: 15
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                text: card.record.title
            }
            DV_Text {
                visible: card.hasDescription
                width: parent.width
                size: 12
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize * 1.6 + 2
                color: "#6e6e73" /* Theme.mutedForeground */
                text: card.hasDescription ? card.record.shortDescription : ""
            }
        }
    }
}
