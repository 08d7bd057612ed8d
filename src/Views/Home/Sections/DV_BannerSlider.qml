import QtQuick
import QtQuick.Controls
import Reveziz

// The editorial banners one at a time in a wide rounded frame, cross-fading every 7 s unless
// the pointer rests on them or the keyboard's focus is on a banner or on the arrows; with two or
// more, dots and arrows under the frame. A click opens
// the banner's link through the website link router.
Column {
    id: slider

    property var slides
    property bool reduceMotion: false

    readonly property int slideCount: slides ? slides.count : 0
    readonly property alias index: rotator.index

    objectName: "bannerSlider"
    spacing: 12

    SlideRotation {
        id: rotator
        style: SlideRotation.Banner
        count: slider.slideCount
        active: slider.OnScreen.inView
        reduceMotion: slider.reduceMotion
        hovered: frameHover.hovered
        focused: frame.activeFocus || controls.activeFocus
    }

    // Only the banner shown takes the keyboard's focus. The slider does not turn by itself while
    // the focus is on it; when it changes by hand (a dot clicked), a focused banner hands the focus
    // on to the banner now shown instead of dropping it to the page.
    FocusScope {
        id: frame
        width: slider.width
        height: slider.width / 3

        HoverHandler {
            id: frameHover
        }

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 10
            radius: 22
            color: Qt.rgba(0, 0, 0, 0.14)
            opacity: 0.6
        }

        Repeater {
            model: slider.slides
            delegate: DV_BannerSlide {}
            onItemAdded: (index, item) => {
                const slide = item as DV_BannerSlide
                slide.anchors.fill = frame
                slide.currentChanged.connect(() => {
                    if (slide.current && frame.activeFocus)
                        slide.forceActiveFocus(Qt.OtherFocusReason)
                })
                slide.current = Qt.binding(() => index === rotator.index)
                // The rotation steps the fade: the banner coming in over the one it replaces,
                // raised over it only while it fades in (so the change itself, the banner coming
                // in not yet seen, changes nothing drawn). Each reads the rotation in one binding,
                // so that a change never passes through a state drawn for nothing.
                slide.opacity = Qt.binding(() => index === rotator.index ? rotator.transition
                                                : index === rotator.previousIndex ? 1 : 0)
                slide.z = Qt.binding(() => index === rotator.index && rotator.transition > 0
                                          && rotator.transition < 1 ? 1 : 0)
                slide.clicked.connect(() => DiscoverLayout.openBanner(slide.record.url))
            }
        }
    }

    FocusScope {
        id: controls
        visible: slider.slideCount >= 2
        width: slider.width
        height: 32

        DV_SlideDots {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            slideRotation: rotator
            count: slider.slideCount
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            DV_RoundArrow {
                objectName: "previousSlide"
                symbol: "chevron.right"
                diameter: 32
                Accessible.name: "اسلاید قبلی"
                onClicked: rotator.previous()
            }
            DV_RoundArrow {
                objectName: "nextSlide"
                symbol: "chevron.left"
                diameter: 32
                Accessible.name: "اسلاید بعدی"
                onClicked: rotator.next()
            }
        }
    }
}
