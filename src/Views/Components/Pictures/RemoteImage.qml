import QtQuick
import Reveziz

// A picture by URL through the shared image cache, filling (or fitting) the box its parent gives
// it over a placeholder colour. Without a picture (no URL, still loading, failed) the placeholder
// shows, with a spinner when asked for. Callers give the frame and any rounded clipping.
Item {
    id: remote

    property string url
    // "fill" crops to the box, "fit" shows the whole picture.
    property string contentMode: "fill"
    property color placeholderColor: Theme.surfaceElevated
    property bool showsLoadingIndicator: false
    // Rounded corners for the placeholder and the picture.
    property real radius: 0
    // The picture enlarged inside the rounded frame.
    property real zoom: 1
    readonly property bool hasImage: picture.hasImage
    readonly property bool loading: picture.loading

    clip: true

    Rectangle {
        anchors.fill: parent
        radius: remote.radius
        color: remote.placeholderColor
    }
    RemoteImageView {
        id: picture
        anchors.fill: parent
        url: remote.url
        fill: remote.contentMode !== "fit"
        radius: remote.radius
        zoom: remote.zoom
        opacity: hasImage ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 250
                easing.type: Easing.OutCubic
            }
        }
    }
    // Made only where it is asked for: most pictures never show one, and a page holds many.
    Loader {
        anchors.centerIn: parent
        active: remote.showsLoadingIndicator
        visible: remote.url.length > 0 && !picture.hasImage
        sourceComponent: Spinner {
            size: 28
            color: "white"
        }
    }
}
