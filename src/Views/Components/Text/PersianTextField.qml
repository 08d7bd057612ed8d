import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A rounded, outlined single-line field with an optional icon, plain or masked entry, and an
// option that lays the entry out left to right for Latin input. It neither filters nor
// converts what is typed.
Rectangle {
    id: field

    property string placeholder
    property alias text: input.text
    property string icon
    property bool isSecure: false
    // Qt.AlignLeft (leading), Qt.AlignHCenter or Qt.AlignRight (trailing), in reading order.
    property int alignment: Qt.AlignLeft
    property bool keyboardEnglishOnly: false
    // What a screen reader calls the field; its placeholder unless the owner says otherwise.
    property string accessibleName: field.placeholder.replace(/\s*\*$/, "")
    // What is wrong with what was typed, while it stands (a sign-in error): the field's
    // description then, so that a reader coming back to the field hears it.
    property string errorText
    // The keyboard's focus ring goes around the whole field.
    readonly property bool focusFrame: true
    readonly property alias input: input
    signal accepted()

    implicitHeight: input.implicitHeight + 24
    radius: 12
    color: Theme.background
    border.width: 1.2
    border.color: Theme.alpha(Theme.primary, 0.55)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        SymbolIcon {
            objectName: "fieldIcon"
            visible: field.icon.length > 0
            name: field.icon
            color: Theme.mutedForeground
            size: 15
        }

        TextField {
            id: input
            objectName: "input"
            Layout.fillWidth: true
            // The placeholder is drawn below: the control's own hides a centred one while the
            // field has the focus, so a field focused on opening never showed it.
            Accessible.description: field.errorText.length > 0 ? field.errorText : field.placeholder
            // Never drawn (see above), but Qt's field gives a screen reader its placeholder as
            // the description; for a password field that is all it tells, withholding the name.
            placeholderText: field.placeholder
            echoMode: field.isSecure ? TextInput.Password : TextInput.Normal
            horizontalAlignment: field.alignment === Qt.AlignHCenter ? TextInput.AlignHCenter
                               : field.alignment === Qt.AlignRight ? TextInput.AlignRight : TextInput.AlignLeft
            LayoutMirroring.enabled: !field.keyboardEnglishOnly
            font: AppFont.regular(15)
            color: Theme.foreground
            placeholderTextColor: "transparent"
            background: Item {}
            leftPadding: 0
            rightPadding: 0
            Accessible.name: field.accessibleName
            onAccepted: field.accepted()

            AppText {
                objectName: "placeholder"
                x: input.leftPadding
                y: input.topPadding
                width: input.width - input.leftPadding - input.rightPadding
                height: input.height - input.topPadding - input.bottomPadding
                visible: input.length === 0 && input.preeditText.length === 0
                text: field.placeholder
                textFormat: Text.PlainText
                font: input.font
                color: Theme.mutedForeground
                elide: Text.ElideRight
                LayoutMirroring.enabled: false
                horizontalAlignment: input.effectiveHorizontalAlignment
                verticalAlignment: input.verticalAlignment
                Accessible.ignored: true
            }
        }
    }
}
