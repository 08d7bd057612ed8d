import QtQuick
import QtQuick.Controls
import Reveziz

// One banner of a slider: its picture, shown (and clickable, and exposed to accessibility)
// only while it is the current one. The banner that becomes current fades in over the one it
// replaces, which stays whole beneath it until the fade ends (unless motion is reduced): the
// same cross-fade as fading both, with one picture blended a frame instead of two.
AbstractButton {
    id: slide

    required property var record
    required property int index
    property bool current: false
    property bool animate: true

    objectName: "bannerSlide"
    z: slide.current ? 1 : 0
    // The banner just replaced, whole under the one fading in over it.
    property bool held: false
    opacity: slide.current || slide.held ? 1 : 0
    enabled: slide.current
    Accessible.ignored: !slide.current
    Accessible.name: DiscoverLayout.bannerLabel(slide.record.title, slide.index)
    background: null

    onCurrentChanged: {
        slide.held = !slide.current && slide.animate
        if (slide.held)
            release.restart()
        else
            release.stop()
    }
    Timer {
        id: release
        interval: 450
        onTriggered: slide.held = false
    }

    RemoteImage {
        id: picture
        anchors.fill: parent
        url: slide.record.backgroundImage
        // Once the picture is in, the placeholder under it is not drawn at all.
        placeholderColor: picture.hasImage ? "transparent" : Theme.muted
        radius: 22
    }

    Behavior on opacity {
        enabled: slide.animate && slide.current
        NumberAnimation { duration: 450; easing.type: Easing.InOutQuad }
    }
}
