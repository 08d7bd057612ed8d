pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One verdict as a small capsule beside the download button; nothing for a compatible one.
Rectangle {
    id: root
    // {icon, color, title, detail, tooltip}; `color` names a Theme token.
    property var style: ({})
    property bool shown: true
    readonly property color tint: Theme[root.style.color ?? "primary"] ?? Theme.primary

    visible: shown
    implicitWidth: shown ? content.implicitWidth + 20 : 0
    implicitHeight: shown ? content.implicitHeight + 12 : 0
    radius: height / 2
    color: Theme.alpha(root.tint, 0.12)
    // Read whole, as its tooltip shows it: the title, then the sentence.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.style.spoken ?? ""

    RowLayout {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 20)
        spacing: 5
        SymbolIcon {
            name: root.style.icon ?? ""
            color: root.tint
            size: 11
        }
        AppText {
            Layout.fillWidth: true
            text: root.style.title ?? ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
            font: AppFont.medium(11)
            color: root.tint
        }
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.text: root.style.tooltip ?? ""
}
