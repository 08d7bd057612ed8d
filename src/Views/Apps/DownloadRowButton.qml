import QtQuick
import QtQuick.Controls

// A control of a download row: a capsule pill, a round icon button or the cancel ring.
AbstractButton {
    id: button
    objectName: "rowControl_" + control.action

    required property var control
    property real progress: 0

    signal activated()

    readonly property bool isPill: control.type === "pill"
    readonly property color warningColor: "#d97706"

    implicitWidth: isPill ? implicitContentWidth + 26 : 26
    implicitHeight: 26
    scale: pressed ? 0.96 : 1
    Behavior on scale { NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }

    ToolTip.visible: !isPill && hovered
    ToolTip.text: control.title
    Accessible.name: control.title

    onClicked: activated()

    contentItem: Label {
        text: button.isPill ? button.control.title
            : button.control.type === "ring" ? "■"
            : button.control.symbol === "pause.fill" ? "❚❚"
            : button.control.symbol === "magnifyingglass" ? "⌕" : "✕"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: button.isPill ? 12 : 10
        font.bold: true
        color: !button.isPill ? palette.placeholderText
             : button.control.style === "accent" ? "white"
             : button.control.style === "caution" ? button.warningColor
             : button.control.style === "ghost" ? palette.highlight
             : palette.buttonText
    }

    background: Rectangle {
        radius: 13
        color: button.control.style === "accent" ? palette.highlight
             : button.control.style === "caution" ? Qt.rgba(0.85, 0.47, 0.02, 0.16)
             : button.control.style === "ghost" ? "transparent"
             : palette.alternateBase
        border.width: button.control.type === "ring" ? 3 : 0
        border.color: palette.highlight
    }
}
