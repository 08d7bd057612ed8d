import QtQuick
import QtQuick.Layouts
import Reveziz

// The placeholder of one application card: icon, two text lines and a button, 80 high.
Item {
    id: card

    property real phase
    readonly property bool onScreen: OnScreen.shown

    implicitHeight: 80
    height: 80
    implicitWidth: 260

    NumberAnimation on phase {
        from: -1.5
        to: 1.5
        duration: 1400
        loops: Animation.Infinite
        running: card.onScreen
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Shimmer {
            phase: card.phase
            radius: 12
            Layout.preferredWidth: 54
            Layout.preferredHeight: 54
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Shimmer {
                phase: card.phase
                radius: height / 2
                Layout.preferredHeight: 11
                Layout.maximumWidth: 120
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
            }
            Shimmer {
                phase: card.phase
                radius: height / 2
                Layout.preferredHeight: 9
                Layout.maximumWidth: 70
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
            }
        }
        Shimmer {
            phase: card.phase
            radius: 11
            Layout.preferredWidth: 56
            Layout.preferredHeight: 22
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Theme.alpha(Theme.border, 0.6)
    }
}
