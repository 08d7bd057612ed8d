import QtQuick
import Reveziz

// A 24-point badge with the ring of the slug's newest queued, downloading or paused download;
// nothing when there is none.
Rectangle {
    id: badge

    property string slug
    property alias preview: ringState.preview

    visible: ringState.hasItem
    width: 24
    height: 24
    radius: 12
    color: Theme.background
    Accessible.name: "در حال دانلود " + ringState.percent

    DownloadControlModel {
        id: ringState
        slug: badge.slug
        activeOnly: true
    }
    DownloadRing {
        anchors.centerIn: parent
        phase: ringState.phase
        progress: ringState.progress
        size: 18
        lineWidth: 2.2
        showsGlyph: false
    }
}
