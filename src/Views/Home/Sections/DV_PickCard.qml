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
        color: Theme.card

        // A blurred, colour-boosted copy of the logo, 280 square at the card's top left corner and
        // 80 higher, cut at the card's rounded corners.
        BlurredImageView {
            objectName: "pickWash"
            anchors.fill: parent
            url: card.record.logo || ""
            radius: 18
            frame: Qt.rect(0, -80, 280, 280)
            blurRadius: 56
            saturation: 1.6
            opacity: Theme.dark ? 0.35 : 0.5
        }

        // The outline over the wash.
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 1
            border.color: card.hovered ? Theme.borderHover : Theme.border
            Behavior on border.color { ColorAnimation { duration: 320; easing.type: Easing.OutCubic } }
        }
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
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "star.fill"
                    size: 11
                    color: Theme.primary
                }
                AppText {
                    font: AppFont.bold(12)
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.primary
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
                    AppText {
                        font: AppFont.bold(20)
                        color: Theme.foreground
                        textFormat: Text.PlainText
                        width: parent.width
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        text: card.record.title
                    }
                    AppText {
                        font: AppFont.regular(13)
                        textFormat: Text.PlainText
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: Theme.mutedForeground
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
                AppText {
                    font: AppFont.regular(12)
                    textFormat: Text.PlainText
                    visible: card.hasVersion
                    maximumLineCount: 1
                    color: Theme.mutedForeground
                    text: card.hasVersion ? DiscoverLayout.persianDigits(card.record.version) : ""
                }
                AppText {
                    font: AppFont.bold(12)
                    color: Theme.foreground
                    textFormat: Text.PlainText
                    visible: card.hasSize
                    text: card.hasSize ? card.record.sizeLabel : ""
                }
            }

            AbstractButton {
                id: get
                objectName: "getButton"
                Accessible.name: "دریافت " + (card.record.title ?? "")
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                implicitWidth: getLabel.implicitWidth + 44
                implicitHeight: getLabel.implicitHeight + 16
                AppText {
                    id: getLabel
                    font: AppFont.bold(13)
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "دریافت"
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.primary
                }
                onClicked: card.download()
            }
        }
    }
}
