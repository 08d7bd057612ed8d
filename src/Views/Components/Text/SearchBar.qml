import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A rounded search field with a magnifier and a clear button, at most 360 wide and centred in
// wider space. `text` is the caller's.
Item {
    id: bar

    property alias text: field.text
    property string placeholder: "جستجو در میان هزاران اپلیکیشن و بازی..."

    implicitWidth: 360
    implicitHeight: frame.implicitHeight

    Rectangle {
        id: frame
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, bar.width)
        height: parent.height
        implicitHeight: row.implicitHeight + 18
        radius: 11
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 9
            anchors.bottomMargin: 9
            spacing: 10

            SymbolIcon {
                name: "magnifyingglass"
                color: Theme.mutedForeground
                size: 15
            }
            RTLAwareTextField {
                id: field
                Layout.fillWidth: true
                placeholder: bar.placeholder
                font: AppFont.regular(13)
                textColor: Theme.foreground
                placeholderColor: Theme.mutedForeground
            }
            AbstractButton {
                objectName: "searchClear"
                Accessible.name: "پاک کردن"
                visible: field.text.length > 0
                implicitWidth: 16
                implicitHeight: 16
                onClicked: field.text = ""
                contentItem: SymbolIcon {
                    name: "xmark.circle.fill"
                    color: Theme.mutedForeground
                    size: 16
                }
                background: Item {}
            }
        }
    }
}
