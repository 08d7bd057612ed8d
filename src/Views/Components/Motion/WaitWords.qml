import QtQuick
import Reveziz

// The words beside a wait that has lasted (a spinner's `longWait`, a skeleton's): shown while
// `waiting`, and told to a screen reader once as they come, since a reader speaks no text that
// merely appears and a listener would otherwise hear nothing for the whole wait.
AppText {
    id: words

    property bool waiting

    visible: waiting
    onWaitingChanged: if (waiting) teller.say(text)
    Component.onCompleted: if (waiting) teller.say(text)

    Announcer {
        id: teller
        ScreenReader.hidden: OnScreen.underCover
    }
}
