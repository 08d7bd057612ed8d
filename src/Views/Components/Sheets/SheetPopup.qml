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

    modal: true
    focus: true

    // A sheet opened again opens on its default, as the first time, not on the control the person
    // left it on.
    onAboutToShow: {
        if (sheet.contentItem && sheet.contentItem.parent)
            KeyLayers.forget(sheet.contentItem.parent)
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
                KeyLayers.firstControl(sheet.contentItem.parent)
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
