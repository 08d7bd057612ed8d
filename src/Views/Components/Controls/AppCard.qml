import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The compact tile of one catalogue entry: logo, title, "category، size" and a get capsule. A
// click on the capsule asks for the download; anywhere else opens the entry.
AbstractButton {
    id: card
    Accessible.name: card.item.title ?? ""

    // {title, logo, category (name), sizeLabel}
    property var item: ({})

    signal download

    hoverEnabled: true
    implicitHeight: 80
    implicitWidth: 280
    height: 80

    // The tile's content is a plain child: the get capsule inside is a button of its own.
    Item {
        anchors.fill: parent
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 54
                Layout.preferredHeight: 54
                radius: 12
                color: Theme.surfaceElevated
                clip: true
                RemoteImage {
                    anchors.fill: parent
                    url: card.item.logo || ""
                    radius: 12
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                AppText {
                    objectName: "cardTitle"
                    Layout.fillWidth: true
                    text: card.item.title || ""
                    font: AppFont.bold(13)
                    color: Theme.foreground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                AppText {
                    objectName: "cardSubtitle"
                    Layout.fillWidth: true
                    text: CardTexts.subtitle(card.item.category || "", card.item.sizeLabel || "")
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            AbstractButton {
                id: getButton
                objectName: "cardGet"
                Accessible.name: "دریافت " + (card.item.title ?? "")
                hoverEnabled: true
                leftPadding: 14
                rightPadding: 14
                topPadding: 4
                bottomPadding: 4
                onClicked: card.download()
                contentItem: AppText {
                    text: "دریافت"
                    font: AppFont.bold(11)
                    color: Theme.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.primary, getButton.hovered ? 0.3 : 0.16)
                    Behavior on color {
                        ColorAnimation {
                            duration: 100
                        }
                    }
                }
            }
        }
    }
    background: Rectangle {
        radius: 10
        color: card.hovered ? Theme.hover : "transparent"
        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }
    }
}
