import QtQuick
import QtQuick.Controls
import Reveziz

// A self-advancing slide show of banner slides (every 5 s while on screen) with page dots for
// the first eight slides. Slides show their picture under a dark gradient with the logo, title,
// text and a call-to-action chip; nothing on a slide takes clicks.
Column {
    id: hero

    property var slides

    readonly property int slideCount: slides ? slides.count : 0
    readonly property var current: hero.slideCount > 0 && hero.slides ? hero.slides.get(rotator.shownIndex) : ({})

    objectName: "heroSlider"
    spacing: 12

    SlideRotation {
        id: rotator
        style: SlideRotation.Hero
        count: hero.slideCount
        active: hero.OnScreen.shown
    }

    Rectangle {
        id: area
        width: hero.width
        height: 240
        radius: 18
        color: Theme.surface
        clip: true

        Item {
            anchors.fill: parent
            visible: hero.slideCount > 0

            RemoteImage {
                anchors.fill: parent
                radius: 18
                url: hero.current.backgroundImage || ""
                placeholderColor: Theme.surfaceElevated
            }
            Rectangle {
                anchors.fill: parent
                radius: 18
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.8) }
                }
            }
            Item {
                anchors.fill: parent
                anchors.margins: 22

                RemoteImage {
                    id: slideLogo
                    visible: hero.current.logo !== undefined && hero.current.logo !== null
                    anchors.left: parent.left
                    anchors.verticalCenter: texts.verticalCenter
                    width: visible ? 48 : 0
                    height: 48
                    radius: 11
                    url: hero.current.logo || ""
                    placeholderColor: Theme.surfaceElevated

                    Rectangle {
                        anchors.fill: parent
                        radius: 11
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.12)
                    }
                }
                Column {
                    id: texts
                    anchors.left: slideLogo.right
                    anchors.leftMargin: slideLogo.visible ? 14 : 0
                    anchors.right: chip.left
                    anchors.rightMargin: 14
                    anchors.bottom: parent.bottom
                    spacing: 4
                    Text {
                        font: AppFont.bold(20)
                        textFormat: Text.PlainText
                        visible: !!hero.current.title
                        width: parent.width
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: "white"
                        text: hero.current.title || ""
                    }
                    Text {
                        font: AppFont.regular(12)
                        textFormat: Text.PlainText
                        visible: !!hero.current.text
                        width: parent.width
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: Qt.rgba(1, 1, 1, 0.85)
                        text: hero.current.text || ""
                    }
                }
                Rectangle {
                    id: chip
                    visible: !!hero.current.buttonText
                    anchors.right: parent.right
                    anchors.verticalCenter: texts.verticalCenter
                    width: visible ? chipText.implicitWidth + 32 : 0
                    height: chipText.implicitHeight + 14
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.18)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.25)
                    Text {
                        id: chipText
                        font: AppFont.bold(12)
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        color: "white"
                        text: hero.current.buttonText || ""
                    }
                }
            }
        }
    }

    Item {
        width: hero.width
        height: 5
        visible: hero.slideCount > 0
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Repeater {
                model: Math.min(hero.slideCount, 8)
                delegate: DV_SlideDot {}
                onItemAdded: (index, item) => {
                    const dot = item as DV_SlideDot
                    dot.objectName = "heroDot"
                    dot.dotHeight = 5
                    dot.currentWidth = 16
                    dot.otherOpacity = 0.4
                    dot.current = Qt.binding(() => index === rotator.index)
                    dot.clicked.connect(() => rotator.select(index))
                }
            }
        }
    }
}
