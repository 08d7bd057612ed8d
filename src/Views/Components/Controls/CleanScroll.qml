import QtQuick
import QtQuick.Controls

// A scroll view without scroll bars on either axis; the content scrolls with the wheel, the
// touchpad and by dragging.
Flickable {
    id: scroll

    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOff
    }
    ScrollBar.horizontal: ScrollBar {
        policy: ScrollBar.AlwaysOff
    }
}
