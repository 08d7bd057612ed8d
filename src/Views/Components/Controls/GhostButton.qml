import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A quiet outlined button of its content's width for secondary actions.
AbstractButton {
    id: control

    property string title
    // A symbol name shown before the title; empty: none.
    property string iconName

    text: title
    Accessible.name: title
    hoverEnabled: true
    leftPadding: 14
    rightPadding: 14
    topPadding: 9
    bottomPadding: 9

    contentItem: RowLayout {
        spacing: 8
        SymbolIcon {
            visible: control.iconName.length > 0
            name: control.iconName
            color: Theme.foreground
            size: 14
        }
        AppText {
            text: control.title
            font: AppFont.medium(13)
            color: Theme.foreground
            textFormat: Text.PlainText
        }
    }
    background: Rectangle {
        radius: 7
        color: Theme.surfaceElevated
        border.width: 0.5
        border.color: Theme.border
    }
}
