import QtQuick
import QtQuick.Controls
import Reveziz

// A ranked game poster of the games band: 3:4, the logo with title, category and size over a
// dark wash, the rank badge in the top right corner; it rises by 4 under the pointer.
AbstractButton {
    id: poster

    required property var record
    required property int index

    readonly property int rank: index + 1
    readonly property bool hasSize: poster.record.sizeLabel !== undefined && poster.record.sizeLabel !== null

    objectName: "gamePoster"
    hoverEnabled: true
    implicitHeight: width * 4 / 3
    Accessible.name: DiscoverLayout.rankedLabel(poster.rank, poster.record.title,
                                                poster.hasSize ? poster.record.sizeLabel : "")

    transform: Translate {
        y: poster.hovered ? -4 : 0
        Behavior on y { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }
    }

    background: Rectangle {
        radius: 16
        color: Qt.rgba(28 / 255, 31 / 255, 38 / 255, 1)

        // A soft, colour-boosted wash of the logo, one and a half times the poster's size about
        // its centre, cut at the poster's rounded corners.
        BlurredImageView {
            objectName: "posterWash"
            anchors.fill: parent
            url: poster.record.logo || ""
            radius: 16
            frame: Qt.rect(-parent.width / 4, -parent.height / 4, parent.width * 1.5, parent.height * 1.5)
            blurRadius: 32
            saturation: 1.6
            opacity: 0.6
        }
    }

    Item {
        anchors.fill: parent
        Column {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8

            Item {
                width: parent.width
                height: 96
                DV_Logo {
                    anchors.horizontalCenter: parent.horizontalCenter
                    url: poster.record.logo || ""
                    size: 96
                    radius: 22
                }
            }
            AppText {
                font: AppFont.bold(14)
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: "white"
                text: poster.record.title
            }
            AppText {
                font: AppFont.regular(12)
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: Qt.rgba(1, 1, 1, 0.8)
                text: poster.record.category ? poster.record.category.name : "بازی"
            }
            Item {
                visible: poster.hasSize
                width: parent.width
                height: sizePill.height
                Rectangle {
                    id: sizePill
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: sizeText.implicitWidth + 16
                    height: sizeText.implicitHeight + 4
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.45)
                    AppText {
                        id: sizeText
                        font: AppFont.bold(11)
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        color: "white"
                        text: poster.hasSize ? poster.record.sizeLabel : ""
                    }
                }
            }
        }

        Rectangle {
            // The top leading (right) corner.
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 12
            width: rankText.implicitWidth + 18
            height: rankText.implicitHeight + 4
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.5)
            AppText {
                id: rankText
                font: AppFont.bold(12)
                textFormat: Text.PlainText
                anchors.centerIn: parent
                color: "white"
                text: DiscoverLayout.persianDigits(String(poster.rank))
            }
        }
    }
}
