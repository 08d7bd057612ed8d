pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// One verdict as a full-width tinted box: symbol, title and, when there is one, the detail.
Rectangle {
    id: root
    // {icon, color, title, detail, tooltip}
    property var style: ({})
    CatalogueColors { id: colors }
    readonly property color tint: colors.token(style.color ?? "")

    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        CatalogueIcon {
            Layout.alignment: Qt.AlignTop
            name: root.style.icon ?? ""
            color: root.tint
            size: 14
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.style.title ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "Vazirmatn"
                font.bold: true
                font.pixelSize: 13
                color: colors.foreground
            }
            Text {
                Layout.fillWidth: true
                visible: root.style.detail !== undefined
                text: root.style.detail ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: "Vazirmatn"
                font.pixelSize: 12
                color: colors.mutedForeground
            }
        }
    }
}
