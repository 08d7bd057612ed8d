import QtQuick
import QtQuick.Controls
import Reveziz

// A push button of a sheet; the default one is filled with the primary colour.
AbstractButton {
    id: button
    Accessible.name: title

    property string title
    property bool isDefault: false
    property color titleColor: isDefault ? "white" : Theme.foreground

    hoverEnabled: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 7
    bottomPadding: 7
    scale: pressed ? 0.96 : 1

    contentItem: AppText {
        textFormat: Text.PlainText
        text: button.title
        font: AppFont.medium(13)
        color: button.titleColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 7
        color: button.isDefault ? Theme.primary : (button.hovered ? Theme.borderHover : Theme.surfaceElevated)
        border.width: button.isDefault ? 0 : 0.5
        border.color: Theme.border
    }
}
