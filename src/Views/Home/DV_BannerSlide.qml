import QtQuick
import QtQuick.Controls
import Reveziz

// One banner of a slider: its picture, shown (and clickable, and exposed to accessibility)
// only while it is the current one; it fades in and out unless motion is reduced.
AbstractButton {
    id: slide

    required property var record
    required property int index
    property bool current: false
    property bool animate: true

    objectName: "bannerSlide"
    opacity: slide.current ? 1 : 0
    enabled: slide.current
    Accessible.ignored: !slide.current
    Accessible.name: DiscoverLayout.bannerLabel(slide.record.title, slide.index)
    background: null

    RemoteImage {
        anchors.fill: parent
        url: slide.record.backgroundImage
        placeholderColor: Theme.muted
        radius: 22
    }

    Behavior on opacity {
        enabled: slide.animate
        NumberAnimation { duration: 450; easing.type: Easing.InOutQuad }
    }
}
