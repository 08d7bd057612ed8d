pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Reveziz

// Equally wide text segments on a grey track; a click selects the segment's option.
Rectangle {
    id: root
    // [{value, label}] in display order.
    property var options: []
    property var selection
    signal selected(var value)

    implicitHeight: 28
    radius: 7
    color: Theme.muted

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        // One segment per option, kept while their number stays: new labels (a count in one)
        // change the segments' texts, and make no segment anew.
        Repeater {
            model: root.options.length
            delegate: Rectangle {
                id: segment
                required property int index
                readonly property var option: root.options[index] || ({})
                readonly property bool isSelected: root.selection === option.value
                objectName: "segment_" + option.value
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 24
                radius: 5
                color: isSelected ? Theme.background : "transparent"
                Rectangle {
                    // The raised segment's shadow.
                    z: -1
                    visible: segment.isSelected
                    anchors.fill: parent
                    anchors.topMargin: 0.5
                    anchors.bottomMargin: -0.5
                    radius: 5
                    color: Qt.rgba(0, 0, 0, 0.12)
                }
                Accessible.role: Accessible.PageTab
                Accessible.name: segment.option.label
                Accessible.selected: isSelected
                Accessible.onPressAction: root.selected(segment.option.value)
                // Tab reaches the segment; Space, Return and Enter choose it.
                activeFocusOnTab: true
                Keys.onSpacePressed: root.selected(segment.option.value)
                Keys.onReturnPressed: root.selected(segment.option.value)
                Keys.onEnterPressed: root.selected(segment.option.value)
                AppText {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    text: segment.option.label
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: segment.isSelected ? AppFont.medium(12) : AppFont.regular(12)
                    color: Theme.foreground
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.selected(segment.option.value)
                }
            }
        }
    }
}
