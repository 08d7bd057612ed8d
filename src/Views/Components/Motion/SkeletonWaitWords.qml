import QtQuick
import Reveziz

// The words of a loading skeleton: once the wait has been seen for a few seconds (at once with
// reduced motion or nobody at the screen) they say what is awaited, as the words beside a spinner
// do, timed by the same rule as the skeleton's band (a ShimmerMotion of its own, which draws
// nothing: its steps fall in the frames of the skeleton's). The line keeps its height before the
// words come, so nothing below it moves; a screen reader reads them as static text, told once as they come (`WaitWords`).
Item {
    id: words

    // What the skeleton stands for, said in full: «در انتظار پاسخ سرور برای ویترین…».
    property string text
    readonly property bool onScreen: OnScreen.shown
    readonly property bool said: motion.longWait

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight

    ShimmerMotion {
        id: motion
        active: words.onScreen
        reduceMotion: AppearanceManager.reduceMotion
    }

    WaitWords {
        id: line
        objectName: words.objectName.length > 0 ? words.objectName + "Text" : ""
        width: words.width
        waiting: words.said
        text: words.text
        wrapMode: Text.Wrap
        font: AppFont.regular(13)
        color: Theme.mutedForeground
    }
}
