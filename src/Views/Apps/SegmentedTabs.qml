pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// Equally wide text segments on a grey track; a click selects the segment's option.
Rectangle {
    id: root
    // [{value, label}] in display order.
    property var options: []
    property var selection
    signal selected(var value)
    CatalogueColors { id: colors }

    implicitHeight: 28
    radius: 7
    color: colors.muted

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: root.options
            delegate: Rectangle {
                id: segment
                required property var modelData
                readonly property bool isSelected: root.selection === modelData.value
                objectName: "segment_" + modelData.value
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 24
                radius: 5
                color: isSelected ? colors.background : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.selected: isSelected
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    text: segment.modelData.label
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: "Vazirmatn"
                    font.pixelSize: 12
                    font.weight: segment.isSelected ? Font.Medium : Font.Normal
                    color: colors.foreground
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.selected(segment.modelData.value)
                }
            }
        }
    }
}
