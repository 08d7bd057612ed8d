pragma ComponentBehavior: Bound
import QtQuick

// A symbol by its name, tinted and sized.
Item {
    id: root
    property string name
    property color color: "black"
    property real size: 14
    implicitWidth: size
    implicitHeight: size
}
