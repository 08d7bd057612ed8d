import QtQuick
import Reveziz

// A layer of a page, made once and shown while `shown`: it fades in and out over `duration`
// milliseconds, easing in and out, or comes and goes at once when the desktop asks for reduced
// motion. While it fades out it is still drawn but takes no input, so a card inside it gives
// the keys and the focus back at once. `presence` runs from 0 (gone) to 1 (shown). Gone, it is
// in no reader's tree.
Item {
    id: layer

    property bool shown: false
    property int duration: 180
    property real presence: shown ? 1 : 0

    Behavior on presence {
        enabled: !AppearanceManager.reduceMotion
        NumberAnimation {
            duration: layer.duration
            easing.type: Easing.InOutQuad
        }
    }

    visible: presence > 0
    enabled: shown
    opacity: presence
    // Gone, the layer is in no reader's tree: what it keeps made is not read as if it were there.
    ScreenReader.hidden: !layer.visible
}
