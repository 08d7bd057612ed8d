pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One verdict as a small capsule beside the download button; nothing for a compatible one.
Rectangle {
    id: root
    // {icon, color, title, detail, tooltip}
    property var style: ({})
    property bool shown: true
    CatalogueColors { id: colors }
    readonly property color tint: colors.token(style.color ?? "")

    visible: shown
    implicitWidth: shown ? content.implicitWidth + 20 : 0
    implicitHeight: shown ? content.implicitHeight + 12 : 0
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    RowLayout {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 20)
        spacing: 5
        CatalogueIcon {
            name: root.style.icon ?? ""
            color: root.tint
            size: 11
        }
        Text {
            Layout.fillWidth: true
            text: root.style.title ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: "Vazirmatn"
            font.weight: Font.Medium
            font.pixelSize: 11
            color: root.tint
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: root.style.tooltip ?? ""
}
