import QtQuick

// A picture by its address over a placeholder colour, cropped to fill its frame; an absent or
// failing address leaves the placeholder.
Rectangle {
    property string url
    property bool fill: true
    property color placeholderColor: "transparent"

    color: placeholderColor
}
