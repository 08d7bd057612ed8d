import QtQuick

// A symbol of the interface by its name, in one colour at `size`.
Item {
    property string name
    property color color: "black"
    property real size: 16

    width: size
    height: size
}
