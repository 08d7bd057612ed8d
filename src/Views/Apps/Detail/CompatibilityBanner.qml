pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// One verdict as a full-width tinted box: symbol, title and, when there is one, the detail.
Rectangle {
    id: root
    // {icon, color, title, detail, tooltip}; `color` names a Theme token.
    property var style: ({})
    readonly property color tint: Theme[root.style.color ?? "primary"] ?? Theme.primary

    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.alpha(root.tint, 0.12)
    // Read whole, its title then its sentence; announced where it warns.
    Accessible.role: root.style.warns === true ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: root.style.spoken ?? ""

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: root.style.icon ?? ""
            color: root.tint
            size: 14
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            AppText {
                objectName: "bannerTitle"
                Layout.fillWidth: true
                text: root.style.title ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                Accessible.ignored: true
                font: AppFont.bold(13)
                color: Theme.foreground
            }
            AppText {
                Layout.fillWidth: true
                visible: root.style.detail !== undefined && root.style.detail !== null
                text: root.style.detail ?? ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                Accessible.ignored: true
                font: AppFont.regular(12)
                color: Theme.mutedForeground
            }
        }
    }
}
