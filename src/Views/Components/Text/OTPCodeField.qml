pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Reveziz

// The one-time code: one box per digit, laid out left to right, over an almost invisible
// entry that takes the keyboard. What is typed or pasted goes through the model's filter; the
// model reports once when the code becomes full.
Item {
    id: field
    objectName: "otpCodeField"

    property OtpCodeModel model: OtpCodeModel {}
    readonly property alias entry: entry
    // What is wrong with the code, while it stands: the entry's description then.
    property string errorText
    // Return in the field; the field itself sends nothing.
    signal submitted()
    // The keyboard's focus ring goes around the boxes, not the hidden entry.
    readonly property bool focusFrame: true

    implicitWidth: boxes.implicitWidth
    implicitHeight: 56

    Row {
        id: boxes
        anchors.centerIn: parent
        spacing: 10
        LayoutMirroring.enabled: false

        Repeater {
            model: field.model.length
            delegate: Rectangle {
                id: box
                required property int index
                readonly property bool filled: box.index < field.model.boxes.length
                readonly property bool current: entry.activeFocus && box.index === field.model.boxes.length

                objectName: "box" + index
                width: 46
                height: 56
                radius: 12
                color: Theme.surfaceElevated
                border.width: current ? 2 : 1
                border.color: current ? Theme.primary : filled ? Theme.borderHover : Theme.border

                // The glow of the current box: the accent at 35 %, spread 8.
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: 16
                    visible: box.current
                    color: Theme.alpha(Theme.primary, 0.14)
                }
                Label {
                    anchors.centerIn: parent
                    visible: box.filled
                    textFormat: Text.PlainText
                    text: box.filled ? field.model.boxes[box.index] : ""
                    font: AppFont.bold(22)
                    color: Theme.foreground
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: box.current
                    width: 2
                    height: 22
                    radius: 1
                    color: Theme.alpha(Theme.primary, 0.9)
                }
            }
        }
    }

    TextInput {
        id: entry
        objectName: "entry"
        anchors.fill: parent
        opacity: 0.02
        color: "transparent"
        selectionColor: "transparent"
        cursorVisible: false
        horizontalAlignment: TextInput.AlignHCenter
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: "کد تایید"
        Accessible.description: field.errorText
        Accessible.editable: true
        text: field.model.code
        onAccepted: field.submitted()
        onTextEdited: {
            field.model.edit(text)
            // The entry always shows what the model kept.
            if (text !== field.model.code)
                text = field.model.code
        }
    }

    Connections {
        target: field.model
        function onCodeChanged() {
            if (entry.text !== field.model.code)
                entry.text = field.model.code
        }
    }

    TapHandler {
        onTapped: entry.forceActiveFocus()
    }
}
