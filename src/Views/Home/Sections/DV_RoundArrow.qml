import QtQuick
import QtQuick.Controls
import Reveziz

// A round arrow button of the sliders and the carousel: the symbol on a muted circle, dimmed
// while it cannot act.
AbstractButton {
    id: arrow

    property string symbol
    property real diameter: 32

    implicitWidth: diameter
    implicitHeight: diameter
    background: Rectangle {
        radius: arrow.diameter / 2
        color: Theme.muted
    }
    Item {
        anchors.fill: parent
        SymbolIcon {
            anchors.centerIn: parent
            name: arrow.symbol
            size: 11
            color: arrow.enabled ? Theme.foreground : Theme.alpha(Theme.mutedForeground, 0.4)
        }
    }
}
