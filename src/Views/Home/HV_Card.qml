import QtQuick
import QtQuick.Controls
import Reveziz

// A catalogue item on the home page: logo, title, meta line and the "دریافت" pill.
AbstractButton {
    id: card

    required property var record

    signal download

    objectName: "homeCard"
    hoverEnabled: true
    implicitHeight: 80
    Accessible.name: DiscoverLayout.titleAndSize(card.record)

    background: Rectangle {
        radius: 10
        color: card.hovered ? "#0d000000" /* Theme.hover */ : "#f5f5f7" /* Theme.card */
        border.width: 1
        border.color: "#e0e0e3" /* Theme.border */
    }

    Item {
        anchors.fill: parent
        DV_Logo {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            url: card.record.logo || ""
            size: 54
            radius: 12
        }
        Column {
            anchors.left: logo.right
            anchors.leftMargin: 12
            anchors.right: get.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            DV_Text {
                width: parent.width
                size: 13
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                text: card.record.title
            }
            DV_Text {
                width: parent.width
                size: 11
                maximumLineCount: 1
                elide: Text.ElideRight
                color: "#6e6e73" /* Theme.mutedForeground */
                text: DiscoverLayout.meta(card.record, "برنامه")
            }
        }
        DV_GetButton {
            id: get
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onClicked: card.download()
        }
    }
}
