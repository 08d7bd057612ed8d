pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// One option of the category popover.
Rectangle {
    id: root
    property string title
    property bool isSelected: false
    signal chosen()

    implicitHeight: 26
    radius: 5
    color: isSelected ? Theme.primary : "transparent"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: AppFont.regular(13)
            color: root.isSelected ? "white" : Theme.foreground
            elide: Text.ElideRight
        }
        SymbolIcon {
            visible: root.isSelected
            name: "checkmark"
            size: 11
            color: "white"
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.chosen()
    }
}
