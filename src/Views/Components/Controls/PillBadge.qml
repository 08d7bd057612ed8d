import QtQuick
import Reveziz

// A small tinted label for a status word.
Rectangle {
    id: badge

    property string text
    property color tint: Theme.primary

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: 6
    color: Theme.alpha(badge.tint, 0.14)

    AppText {
        id: label
        anchors.centerIn: parent
        text: badge.text
        font: AppFont.medium(11)
        color: badge.tint
        textFormat: Text.PlainText
    }
}
