import QtQuick
import Reveziz

// A modal card over a dimmed backdrop: a focus scope whose own body takes every click (so the
// backdrop's handler below never fires for a click inside it), Tab and Backtab cycle among its
// controls, Escape asks to close it when `closesOnEscape`, and the focus returns to what had it
// when the card goes (or stops taking input as it fades out). It opens with the focus on its first
// control, unless `focusesFirstControl` is off; opened under a sheet or a menu, it takes the focus
// once that has gone. Screen readers see it as a dialog named by its title and described by its
// message.
FocusScope {
    id: card

    property string title
    // What the card says beyond its title, as a screen reader reads it.
    property string description
    property bool closesOnEscape: true
    property bool cyclesTab: true
    // Off where the card's own code places the focus as it opens (a step's field).
    property bool focusesFirstControl: true
    // On for a card that comes by itself: it opens on its first control that `startsNothing`.
    property bool unasked: false
    property real radius: 0
    property color color: "transparent"
    property color borderColor: "transparent"
    property real borderWidth: 0

    // Escape, when the card may be closed by it.
    signal dismissRequested()

    Accessible.role: Accessible.Dialog
    Accessible.name: card.title
    Accessible.description: card.description
    // What lies under the card holds still while it is open.
    OnScreen.covers: true
    // Hidden, the card is in no reader's tree (a kept card's dialog and buttons, empty, would be
    // read as a sheet that is not there).
    ScreenReader.hidden: !card.visible

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: card.color
        border.width: card.borderWidth
        border.color: card.borderColor
    }

    // Every press on the card's body stays on the card.
    MouseArea {
        objectName: "cardBody"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    ModalFocus {
        scope: card
        // A card on its way out (fading, no longer taking input) gives the keys and the focus back.
        active: card.visible && card.enabled
        cyclesTab: card.cyclesTab
        closesOnEscape: card.closesOnEscape
        focusesFirstControl: card.focusesFirstControl
        unasked: card.unasked
        onEscapePressed: card.dismissRequested()
    }
}
