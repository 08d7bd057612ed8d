import QtQuick
import Reveziz

// A text of the store front in the interface font: `size` points (plus the user's size offset)
// in regular, medium or bold weight; plain text, never rich text guessed from the service's
// titles.
Text {
    property real size: 13
    property int weight: Font.Normal

    font.family: "Vazirmatn"
    font.pixelSize: size + 1
    font.weight: weight
    textFormat: Text.PlainText
    color: "#1d1d1f" /* Theme.foreground */
}
