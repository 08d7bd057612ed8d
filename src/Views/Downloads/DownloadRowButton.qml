import QtQuick
import QtQuick.Controls
import Reveziz

// A control of a download row: a capsule text pill in one of four colour schemes, a round
// 26-point symbol button, or the cancel ring over the download's own phase. Pressed, it shrinks
// a little; it has no hover look. Icon buttons and the ring carry their title as tooltip; a
// reader hears the title with the download's name.
AbstractButton {
    id: button
    objectName: "rowControl_" + control.action

    required property var control
    // The ring's phase and progress (the item's own).
    property string ringPhase: "connecting"
    property real ringProgress: 0

    signal activated()

    readonly property bool isPill: control.type === "pill"
    readonly property bool isRing: control.type === "ring"
    readonly property string pillStyle: control.style || "neutral"

    implicitWidth: isPill ? implicitContentWidth + 26 : 26
    implicitHeight: 26
    scale: pressed ? 0.96 : 1
    Behavior on scale {
        NumberAnimation {
            duration: 80
            easing.type: Easing.OutQuad
        }
    }

    ToolTip.visible: !isPill && hovered
    ToolTip.text: control.title
    ToolTip.delay: 600
    // Says the download it acts on: the same control of two rows must not sound the same.
    Accessible.name: control.spoken || control.title
    // The row's first control says where the download stands («متوقف در ۱۶٪…», a failure's
    // reason): Tab reaches the controls, never the row's status line.
    property string rowStatus
    Accessible.description: rowStatus

    onClicked: activated()

    contentItem: Item {
        implicitWidth: button.isPill ? pillMetrics.advanceWidth : 26
        implicitHeight: 26
        AppText {
            visible: button.isPill
            anchors.centerIn: parent
            text: button.isPill ? button.control.title : ""
            textFormat: Text.PlainText
            font: AppFont.bold(12)
            color: button.pillStyle === "accent" ? "white"
                 : button.pillStyle === "caution" ? Theme.warning
                 : button.pillStyle === "ghost" ? Theme.primary
                 : Theme.foreground
        }
        SymbolIcon {
            visible: !button.isPill && !button.isRing
            anchors.centerIn: parent
            name: button.isPill || button.isRing ? "" : button.control.symbol
            size: 11
            color: Theme.grayForeground
        }
        DownloadRing {
            visible: button.isRing
            anchors.centerIn: parent
            phase: button.ringPhase
            progress: button.ringProgress
            size: 26
            lineWidth: 3
            showsGlyph: true
        }
    }

    TextMetrics {
        id: pillMetrics
        font: AppFont.bold(12)
        text: button.isPill ? button.control.title : ""
    }

    background: Rectangle {
        visible: !button.isRing
        radius: height / 2
        color: !button.isPill ? Theme.muted
             : button.pillStyle === "accent" ? Theme.primary
             : button.pillStyle === "caution" ? Theme.alpha(Theme.warning, 0.16)
             : button.pillStyle === "ghost" ? "transparent"
             : Theme.muted
    }
}
