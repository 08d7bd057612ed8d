pragma ComponentBehavior: Bound
import QtQuick
import Reveziz

// An HTML snippet of the service drawn as text.
Text {
    id: root
    property string html
    property real fontSize: 13
    text: CatalogueText.plainText(html)
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: "Vazirmatn"
    font.pixelSize: fontSize
    horizontalAlignment: Text.AlignLeft
}
