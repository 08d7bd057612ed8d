pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Reveziz

// A self-advancing slide show of banner slides (every 5 s while in view) with page dots for the
// first eight slides. Slides show their picture under a dark gradient with the logo, title, text
// and a call-to-action chip; nothing on a slide takes clicks. A change of slide fades the slide
// coming in over the one it replaces in 0.35 s, in steps of the rotation, the dots following,
// unless motion is reduced.
Column {
    id: hero

    property var slides

    // The desktop's reduce-motion setting: slides and dots change at once.
    property bool reduceMotion: AppearanceManager.reduceMotion
    readonly property int slideCount: slides ? slides.count : 0
    readonly property alias index: rotator.index

    objectName: "heroSlider"
    spacing: 12

    SlideRotation {
        id: rotator
        style: SlideRotation.Hero
        count: hero.slideCount
        active: hero.OnScreen.inView
        reduceMotion: hero.reduceMotion
    }

    Rectangle {
        id: area
        width: hero.width
        height: 240
        radius: 18
        color: Theme.surface
        clip: true

        // One layer per slide, the one shown opaque: a change of slide fades the one coming in
        // over the one replaced, which stays whole beneath it until the fade ends.
        Repeater {
            model: hero.slides
            delegate: Item {
                id: slide

                required property var record
                required property int index
                readonly property bool current: slide.index === rotator.shownIndex

                objectName: "heroSlide"
                anchors.fill: parent
                // Raised over the slide it replaces only while it fades in, so that the change
                // of slide itself changes nothing drawn; each reads the rotation in one binding.
                z: slide.index === rotator.shownIndex && rotator.transition > 0 && rotator.transition < 1 ? 1 : 0
                opacity: slide.index === rotator.shownIndex ? rotator.transition
                                                            : slide.index === rotator.previousShownIndex ? 1 : 0
                visible: opacity > 0
                Accessible.ignored: !slide.current

                RemoteImage {
                    anchors.fill: parent
                    radius: 18
                    url: slide.record.backgroundImage || ""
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
                        visible: slide.record.logo !== undefined && slide.record.logo !== null
                        anchors.left: parent.left
                        anchors.verticalCenter: texts.verticalCenter
                        width: visible ? 48 : 0
                        height: 48
                        radius: 11
                        url: slide.record.logo || ""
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
                        AppText {
                            font: AppFont.bold(20)
                            textFormat: Text.PlainText
                            visible: !!slide.record.title
                            width: parent.width
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            color: "white"
                            text: slide.record.title || ""
                        }
                        AppText {
                            font: AppFont.regular(12)
                            textFormat: Text.PlainText
                            visible: !!slide.record.text
                            width: parent.width
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            color: Qt.rgba(1, 1, 1, 0.85)
                            text: slide.record.text || ""
                        }
                    }
                    Rectangle {
                        id: chip
                        visible: !!slide.record.buttonText
                        anchors.right: parent.right
                        anchors.verticalCenter: texts.verticalCenter
                        width: visible ? chipText.implicitWidth + 32 : 0
                        height: chipText.implicitHeight + 14
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.18)
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.25)
                        AppText {
                            id: chipText
                            font: AppFont.bold(12)
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            color: "white"
                            text: slide.record.buttonText || ""
                        }
                    }
                }
            }
        }
    }

    Item {
        width: hero.width
        height: 5
        visible: hero.slideCount > 0
        DV_SlideDots {
            anchors.horizontalCenter: parent.horizontalCenter
            slideRotation: rotator
            count: Math.min(hero.slideCount, 8)
            dotName: "heroDot"
            dotHeight: 5
            currentWidth: 16
            otherOpacity: 0.4
        }
    }
}
