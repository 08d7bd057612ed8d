import QtQuick

// A symbol of the interface by its name ("arrow.clockwise"), drawn in one colour at `size`.
Image {
    id: icon

    property string name
    property color color: "black"
    property real size: 16

    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://icon/" + name + "?color=" + encodeURIComponent(icon.color.toString()) : ""
}
