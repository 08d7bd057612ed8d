import QtQuick
import QtQuick.Controls
import Reveziz

// A sheet over the window: a modal popup that takes the keyboard each time it opens, on its
// default button or else its first control (Tab stays among its controls, Escape closes it unless its
// close policy says otherwise), gives the focus back when it closes, and is read by a screen
// reader as a dialog named by its title and described by its message.
Popup {
    id: sheet

    // What a screen reader says of the sheet.
    property string title
    property string message
    // On for a sheet that comes by itself, over whatever the person is typing: it opens on its
    // first control that `startsNothing` (one that only closes it, or its message read out), never
    // on its default, so a Return or a Space meant for the page starts nothing.
    property bool unasked: false

    modal: true
    focus: true

    // A sheet opened again opens on its default, as the first time, not on the control the person
    // left it on. The control it opens on claims the focus before the popup takes it, so the focus
    // goes there in one step: a reader is told the sheet, its title and message, with that control
    // every time it opens (a popup that took the focus on itself first was met silently, and the
    // control a moment later no longer entered a new dialog).
    onAboutToShow: {
        if (sheet.contentItem && sheet.contentItem.parent)
            KeyLayers.forget(sheet.contentItem.parent)
    }
    onVisibleChanged: {
        if (sheet.visible && sheet.contentItem && sheet.contentItem.parent)
            KeyLayers.claimFirst(sheet.contentItem.parent, sheet.unasked)
    }

    // The popup takes the focus on itself, or on what its content marks: where that is no control,
    // a reader would hear nothing until the first Tab. Once the opening has settled, the focus
    // goes to a control.
    onActiveFocusChanged: {
        if (sheet.activeFocus)
            focusLater.restart()
    }
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (sheet.visible && sheet.contentItem && sheet.contentItem.parent)
                KeyLayers.firstControl(sheet.contentItem.parent, sheet.unasked)
        }
    }

    // The popup's own item (its content's parent) is the dialog that holds the focus.
    Binding {
        target: sheet.contentItem ? sheet.contentItem.parent : null
        property: "Accessible.name"
        value: sheet.title
    }
    Binding {
        target: sheet.contentItem ? sheet.contentItem.parent : null
        property: "Accessible.description"
        value: sheet.message
    }
}
