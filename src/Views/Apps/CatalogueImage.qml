pragma ComponentBehavior: Bound
import QtQuick

// A remote image by its address, over a placeholder colour.
Rectangle {
    id: root
    property var url
    property bool fit: false
    property bool showsLoadingIndicator: false
    property color placeholderColor: "transparent"
    color: placeholderColor
}
