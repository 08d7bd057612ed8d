import QtQuick
import QtQuick.Layouts
import Reveziz

// A pressable tile of the settings screen: the accent when selected, the elevated surface
// otherwise, its content centred in a column. One choice of a group: a screen reader reads it
// as a radio button, checked when selected (its row is the named group).
Rectangle {
    id: tile
    property bool isSelected: false
    property real tileHeight: 88
    readonly property color tint: isSelected ? Theme.primary : Theme.mutedForeground
    default property alias content: tileColumn.data
    signal clicked()

    implicitHeight: tileHeight
    radius: 12
    color: isSelected ? Theme.primarySofter : Theme.surfaceElevated
    border.width: 1
    border.color: isSelected ? Theme.alpha(Theme.primary, 0.35) : Theme.border
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: isSelected
    Accessible.onPressAction: tile.clicked()
    // The group is one Tab stop, its chosen tile; the arrows choose the tile beside it and take
    // the keyboard there. Space, Return and Enter press the tile.
    // (The tile left by an arrow stays one until the keyboard has gone on from it.)
    activeFocusOnTab: tile.isSelected || tile.activeFocus
    Keys.onSpacePressed: tile.clicked()
    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()
    Keys.onPressed: event => {
        const step = RadioGroupKeys.step(event.key, event.modifiers, tile.LayoutMirroring.enabled)
        const next = RadioGroupKeys.neighbour(tile, step) as SelectionTile
        if (!next)
            return
        event.accepted = true
        next.clicked()
        next.forceActiveFocus(Qt.TabFocusReason)
    }

    ColumnLayout {
        id: tileColumn
        anchors.centerIn: parent
        spacing: 8
    }
    TapHandler {
        onTapped: tile.clicked()
    }
}
