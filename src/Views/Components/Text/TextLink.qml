import QtQuick
import QtQuick.Controls
import Reveziz

// A borderless text button in the primary colour.
AbstractButton {
    id: link
    Accessible.name: title

    property string title
    property real fontSize: 12

    hoverEnabled: true
    padding: 0
    contentItem: AppText {
        textFormat: Text.PlainText
        text: link.title
        font: AppFont.medium(link.fontSize)
        color: Theme.primary
        opacity: link.pressed ? 0.7 : 1
    }
    background: Item {}
}
