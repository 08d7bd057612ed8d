import QtQuick
import QtQuick.Controls
import Reveziz

// One banner of a slider: its picture, shown (and clickable, and exposed to accessibility)
// only while it is the current one. The slider fades the banner that becomes current in over
// the one it replaces, which stays whole beneath it until the fade ends: the same cross-fade as
// fading both, with one picture blended a frame instead of two.
AbstractButton {
    id: slide

    required property var record
    required property int index
    property bool current: false

    objectName: "bannerSlide"
    opacity: slide.current ? 1 : 0
    enabled: slide.current
    Accessible.ignored: !slide.current
    Accessible.name: DiscoverLayout.bannerLabel(slide.record.title, slide.index)
    background: null

    RemoteImage {
        id: picture
        anchors.fill: parent
        url: slide.record.backgroundImage
        // Once the picture is in, the placeholder under it is not drawn at all.
        placeholderColor: picture.hasImage ? "transparent" : Theme.muted
        radius: 22
    }
}
