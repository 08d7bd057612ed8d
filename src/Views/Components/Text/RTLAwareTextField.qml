import QtQuick
import Reveziz

// A borderless, transparent, single-line field for Persian and Latin input: typed text takes its
// own direction (Persian right-aligned, Latin left-aligned), the placeholder always stands at the
// right, the line is centred vertically (moved down by `verticalNudge`), Return submits.
// `text` is kept in step with the owner's value without feedback loops: the owner may set it
// (a clear button) even while the user types.
Item {
    id: field

    property string text
    property string placeholder
    property font font: AppFont.regular(14)
    property color placeholderColor: Theme.mutedForeground
    property color textColor: Theme.foreground
    property bool becomeFirstResponder: false
    property real verticalNudge: 0
    // What a screen reader calls the field; its placeholder unless the owner says otherwise.
    property string accessibleName: field.placeholder
    readonly property alias editing: input.activeFocus
    readonly property alias textInput: input

    signal submitted

    implicitWidth: 120
    implicitHeight: TextFieldMetrics.intrinsicHeight(field.font, field.verticalNudge)

    function tryFocus() {
        if (sync.requestFocus(field.becomeFirstResponder, field.inWindow))
            focusLater.restart();
    }

    onTextChanged: {
        if (sync.ownerChanged(input.text, field.text, input.activeFocus))
            input.text = field.text;
    }
    onBecomeFirstResponderChanged: tryFocus()
    // Placed in a window: a field created with the request takes the focus then.
    readonly property bool inWindow: field.Window.window !== null
    onInWindowChanged: tryFocus()
    Component.onCompleted: {
        input.text = field.text;
        tryFocus();
    }

    TextFieldSync {
        id: sync
    }
    // The focus request runs on a later turn of the event loop; under a sheet or a menu, once
    // that has gone.
    Timer {
        id: focusLater
        interval: 0
        onTriggered: KeyLayers.focus(input)
    }

    TextInput {
        id: input
        objectName: "textInput"
        // The text's own direction, not the window's.
        LayoutMirroring.enabled: false
        x: 0
        width: field.width
        y: TextFieldMetrics.centeredTop(field.height, field.font, field.verticalNudge)
        font: field.font
        color: field.textColor
        clip: true
        selectByMouse: true
        verticalAlignment: TextInput.AlignVCenter
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        Accessible.editable: true
        onTextEdited: {
            if (sync.fieldEdited(input.text, field.text))
                field.text = input.text;
        }
        onAccepted: field.submitted()
    }
    AppText {
        objectName: "placeholder"
        anchors.fill: input
        visible: input.text.length === 0 && input.preeditText.length === 0
        text: field.placeholder
        Accessible.ignored: true
        font: field.font
        color: field.placeholderColor
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        LayoutMirroring.enabled: false
        elide: Text.ElideLeft
        textFormat: Text.PlainText
    }
}
