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
    // Up (-1) or Down (+1): the popover moves the focus to the neighbouring option.
    signal stepped(int offset)
    readonly property bool isCategoryOption: true

    implicitHeight: 26
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: isSelected
    Accessible.onPressAction: root.chosen()
    activeFocusOnTab: true
    Keys.onSpacePressed: root.chosen()
    Keys.onReturnPressed: root.chosen()
    Keys.onEnterPressed: root.chosen()
    Keys.onUpPressed: root.stepped(-1)
    Keys.onDownPressed: root.stepped(1)
    radius: 5
    color: isSelected ? Theme.primary : "transparent"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        AppText {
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
