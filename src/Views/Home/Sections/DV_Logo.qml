import QtQuick
import Reveziz

// An item's logo: a rounded square that the picture fills (cropped), in the placeholder colour
// while there is none.
Item {
    id: logo

    property string url
    property real size: 52
    property real radius: 12

    width: size
    height: size

    RemoteImage {
        anchors.fill: parent
        url: logo.url
        placeholderColor: Theme.muted
        radius: logo.radius
    }
}
