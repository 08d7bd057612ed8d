import QtQuick
import Reveziz

// An installed application's icon from its bundle's icon file, read each time the tile is built,
// scaled to fit inside `inset` on a rounded tile; the "app" symbol when there is no icon file or
// it cannot be read.
Rectangle {
    id: tile

    property string iconPath
    property real inset: 3
    property real symbolSize: 22
    property color outlineColor: "transparent"

    readonly property bool hasIcon: iconPath.length > 0 && picture.status === Image.Ready

    color: Theme.surfaceElevated
    border.width: outlineColor.a > 0 ? 1 : 0
    border.color: outlineColor

    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: tile.inset
        source: LocalFile.url(tile.iconPath)
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        fillMode: Image.PreserveAspectFit
        cache: false
        smooth: true
        visible: tile.hasIcon
    }
    SymbolIcon {
        anchors.centerIn: parent
        visible: !tile.hasIcon
        name: "app"
        size: tile.symbolSize
        color: Theme.mutedForeground
    }
}
