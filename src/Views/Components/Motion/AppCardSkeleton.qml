import QtQuick
import QtQuick.Layouts
import Reveziz

// The placeholder of one application card: icon, two text lines and a button, 80 high.
Item {
    id: card

    readonly property real phase: motion.phase
    readonly property bool sweeping: motion.sweeping
    readonly property bool onScreen: OnScreen.shown

    implicitHeight: 80
    height: 80
    implicitWidth: 260

    ShimmerMotion {
        id: motion
        active: card.onScreen
        reduceMotion: AppearanceManager.reduceMotion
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
            sweeping: card.sweeping
            radius: 12
            Layout.preferredWidth: 54
            Layout.preferredHeight: 54
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Shimmer {
                phase: card.phase
                sweeping: card.sweeping
                radius: height / 2
                Layout.preferredHeight: 11
                Layout.maximumWidth: 120
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
            }
            Shimmer {
                phase: card.phase
                sweeping: card.sweeping
                radius: height / 2
                Layout.preferredHeight: 9
                Layout.maximumWidth: 70
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignLeft
            }
        }
        Shimmer {
            phase: card.phase
            sweeping: card.sweeping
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
