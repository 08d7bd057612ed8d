import QtQuick
import Reveziz

// The application's text: plain text (rich text goes through `HTMLText`) that a screen reader
// reads as it is shown, a static text named by its words. A heading, an alert or a paragraph says
// so with its own `Accessible.role`; a decoration, or a label its control already names, sets
// `Accessible.ignored: true`.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
