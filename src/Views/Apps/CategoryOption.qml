pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// One option of the category popover.
Rectangle {
    id: root
    property string title
    property bool isSelected: false
    signal chosen()
    CatalogueColors { id: colors }

    implicitHeight: 26
    radius: 5
    color: isSelected ? colors.primary : "transparent"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font.family: "Vazirmatn"
            font.pixelSize: 13
            color: root.isSelected ? "white" : colors.foreground
            elide: Text.ElideRight
        }
        CatalogueIcon {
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
