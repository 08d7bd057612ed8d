import QtQuick
import Reveziz

// The application's text: plain text (rich text goes through `HTMLText`) that a screen reader
// reads as it is shown, a static text named by its words. A heading, an alert or a paragraph says
// so with its own `Accessible.role`; a decoration sets `Accessible.ignored: true`. A label whose
// control or row already says its words in its name leaves the tree by itself
// (`ScreenReader.saidAround`), so that a reader's review says them once.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: ScreenReader.saidAround
}
