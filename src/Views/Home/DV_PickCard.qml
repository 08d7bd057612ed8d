import QtQuick
import QtQuick.Controls
import Reveziz

// An editor's pick: the badge, the logo with the title and category, the version and size, and
// the "دریافت" button, on a card that rises and takes the hover border under the pointer.
AbstractButton {
    id: card

    required property var record

    signal download

    readonly property bool hasVersion: !!card.record.version
    readonly property bool hasSize: card.record.sizeLabel !== undefined && card.record.sizeLabel !== null

    objectName: "pickCard"
    hoverEnabled: true
    implicitHeight: Math.max(210, top.implicitHeight + 18 + bottom.implicitHeight + 44)
    Accessible.name: DiscoverLayout.titleAndSize(card.record)

    background: Rectangle {
        radius: 18
        color: "#f5f5f7" /* Theme.card */
        border.width: 1
        border.color: card.hovered ? "#c9c9cf" /* Theme.borderHover */ : "#e0e0e3" /* Theme.border */
        Behavior on border.color { ColorAnimation { duration: 320; easing.type: Easing.OutCubic } }
    }

    transform: Translate {
        y: card.hovered ? -3 : 0
        Behavior on y { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
    }

    Item {
        anchors.fill: parent
        Column {
            id: top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 22
            spacing: 18

            Row {
                spacing: 6
                DV_Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "star.fill"
                    size: 11
                    color: "#0a60ff" /* Theme.primary */
                }
                DV_Text {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 12
                    weight: Font.Bold
                    color: "#0a60ff" /* Theme.primary */
                    text: card.record.isPinned === true ? "سنجاق‌شده" : "ویژه"
                }
            }

            Row {
                width: parent.width
                spacing: 16
                DV_Logo {
                    anchors.verticalCenter: parent.verticalCenter
                    url: card.record.logo || ""
                    size: 76
                    radius: 18
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 76 - 16
                    spacing: 4
                    DV_Text {
                        width: parent.width
                        size: 20
                        weight: Font.Bold
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        text: card.record.title
                    }
                    DV_Text {
                        width: parent.width
                        size: 13
                        wrapMode: Text.Wrap
                        color: "#6e6e73" /* Theme.mutedForeground */
                        text: card.record.category ? card.record.category.name : "برنامه"
                    }
                }
            }
        }

        Item {
            id: bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 22
            implicitHeight: Math.max(facts.implicitHeight, get.implicitHeight)
            height: implicitHeight

            Column {
                id: facts
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                spacing: 2
                DV_Text {
                    visible: card.hasVersion
                    size: 12
                    maximumLineCount: 1
                    color: "#6e6e73" /* Theme.mutedForeground */
                    text: card.hasVersion ? DiscoverLayout.persianDigits(card.record.version) : ""
                }
                DV_Text {
                    visible: card.hasSize
                    size: 12
                    weight: Font.Bold
                    text: card.hasSize ? card.record.sizeLabel : ""
                }
            }

            AbstractButton {
                id: get
                objectName: "getButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                implicitWidth: getLabel.implicitWidth + 44
                implicitHeight: getLabel.implicitHeight + 16
                DV_Text {
                    anchors.centerIn: parent
                    id: getLabel
                    size: 13
                    weight: Font.Bold
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "دریافت"
                }
                background: Rectangle {
                    radius: height / 2
                    color: "#0a60ff" /* Theme.primary */
                }
                onClicked: card.download()
            }
        }
    }
}
