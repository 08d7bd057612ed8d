import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The download button of one catalogue version: a pill with an icon and a title, or a progress
// ring, in one capsule 34 high. A click starts, opens the cancel confirmation of, resumes,
// retries or opens the download; the context menu pauses, resumes, cancels or reveals it;
// hovering over a download in progress shows its statistics below. A completed download flashes
// a check mark, a failed one shakes the button.
AbstractButton {
    id: control

    property alias slug: downloadState.slug
    property alias version: downloadState.version
    property alias idleTitle: downloadState.idleTitle
    property alias idleIcon: downloadState.idleIcon
    property alias installedCurrent: downloadState.installedCurrent
    // An item given by hand (the component gallery), see DownloadControlModel.
    property alias preview: downloadState.preview
    readonly property alias downloadState: downloadState
    property real shakeOffset: 0
    property bool showFlyout: false
    readonly property bool reduceMotion: AppearanceManager.reduceMotion

    signal start

    implicitHeight: 34
    implicitWidth: downloadState.hasPill ? 124 + 8 * AppearanceManager.fontSizeOffset : 34
    width: implicitWidth
    height: 34
    hoverEnabled: true
    enabled: downloadState.phase !== "installed"
    // What a reader hears after the name: the progress, and the verdict on this Mac (its title,
    // then its sentence) where the page shows one beside the button.
    property string verdict: ""
    Accessible.name: downloadState.accessibilityLabel
    Accessible.description: control.verdict.length === 0 ? downloadState.percent
                          : downloadState.percent.length === 0 ? control.verdict
                          : downloadState.percent + "، " + control.verdict
    transform: Translate {
        x: control.shakeOffset
    }
    scale: control.pressed ? 0.96 : 1

    Behavior on scale {
        NumberAnimation {
            duration: 80
            easing.type: Easing.OutCubic
        }
    }
    Behavior on implicitWidth {
        NumberAnimation {
            duration: control.reduceMotion ? 150 : 350
            easing.type: control.reduceMotion ? Easing.InOutQuad : Easing.OutBack
        }
    }

    onClicked: downloadState.tap()
    onHoveredChanged: hoverDelay.restart()

    DownloadControlModel {
        id: downloadState
        onStartRequested: control.start()
        onFailedNow: if (!control.reduceMotion) shake.restart()
    }

    Timer {
        id: hoverDelay
        interval: control.hovered ? 300 : 0
        onTriggered: control.showFlyout = control.hovered
    }

    SequentialAnimation {
        id: shake
        loops: 3
        NumberAnimation { target: control; property: "shakeOffset"; to: 2; duration: 60 }
        NumberAnimation { target: control; property: "shakeOffset"; to: 0; duration: 60 }
    }

    background: Rectangle {
        radius: 17
        color: downloadState.fillTone === "success" ? Theme.alpha(Theme.success, 0.15)
             : downloadState.fillTone === "muted" ? Theme.muted
             : downloadState.fillTone === "primary" ? Theme.primary
             : downloadState.fillTone === "warning" ? Theme.alpha(Theme.warning, 0.14)
             : Theme.primarySofter

        Rectangle {
            // The halo of a download in progress.
            anchors.centerIn: parent
            visible: downloadState.phase === "downloading"
            width: 40
            height: 40
            radius: 20
            color: "transparent"
            border.width: 6
            border.color: Theme.alpha(Theme.primary, 0.1)
        }
    }

    contentItem: Item {
        RowLayout {
            objectName: "downloadPill"
            anchors.centerIn: parent
            spacing: 6
            visible: downloadState.hasPill
            opacity: visible ? 1 : 0
            readonly property color tint: downloadState.pillTone === "white" ? "white"
                                         : downloadState.pillTone === "muted" ? Theme.mutedForeground
                                         : downloadState.pillTone === "warning" ? Theme.warning : Theme.foreground
            SymbolIcon {
                name: downloadState.pillIcon
                color: parent.tint
                size: 14
            }
            AppText {
                text: downloadState.pillTitle
                font: AppFont.bold(13)
                color: parent.tint
                textFormat: Text.PlainText
            }
        }
        SymbolIcon {
            objectName: "downloadCheck"
            anchors.centerIn: parent
            visible: !downloadState.hasPill && downloadState.showCheck
            name: "checkmark"
            color: Theme.success
            size: 15
        }
        DownloadRing {
            objectName: "downloadRing"
            anchors.centerIn: parent
            visible: !downloadState.hasPill && !downloadState.showCheck
            phase: downloadState.phase
            progress: downloadState.progress
            size: 26
            lineWidth: 3
            showsGlyph: true
        }
    }

    // The flyout comes up 4 points as it fades in, and sinks back as it fades out, over 0.15 s
    // (at once when the desktop asks for reduced motion).
    property real flyoutPresence: control.showFlyout && downloadState.offersFlyout ? 1 : 0
    Behavior on flyoutPresence {
        enabled: !control.reduceMotion
        NumberAnimation {
            duration: 150
            easing.type: Easing.OutQuad
        }
    }

    DownloadFlyout {
        objectName: "downloadFlyout"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 44 + 4 * (1 - control.flyoutPresence)
        z: 10
        visible: control.flyoutPresence > 0
        opacity: control.flyoutPresence
        stats: downloadState.stats
        progress: downloadState.progress
        isPaused: downloadState.isPaused
        waitingForNetwork: downloadState.waitingForNetwork
    }

    // A secondary click, the menu key or Shift+F10 on the focused button.
    function openContextMenu() {
        if (downloadState.hasItem)
            menu.popup(control, 0, control.height)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: if (downloadState.hasItem) menu.popup()
    }
    // Only the entries that act now are in the menu: an entry hidden in place would still take
    // the arrows and do nothing on Return.
    Menu {
        id: menu
        objectName: "downloadMenu"
        title: "گزینه‌های دانلود"
        // Read by a screen reader as a menu named by its title.
        Binding {
            target: menu.contentItem ? menu.contentItem.parent : null
            property: "Accessible.name"
            value: menu.title
        }
        Repeater {
            model: {
                const entries = []
                if (downloadState.canPause)
                    entries.push({ title: "مکث", action: "pause" })
                if (downloadState.canResume)
                    entries.push({ title: "ادامه", action: "resume" })
                if (downloadState.canCancel)
                    entries.push({ title: "لغو دانلود…", action: "requestCancel" })
                if (downloadState.canReveal)
                    entries.push({ title: "نمایش در پوشه", action: "reveal" })
                return entries
            }
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "downloadMenu_" + modelData.action
                text: modelData.title
                onTriggered: {
                    switch (entry.modelData.action) {
                    case "pause":
                        downloadState.pause()
                        break
                    case "resume":
                        downloadState.resume()
                        break
                    case "requestCancel":
                        downloadState.requestCancel()
                        break
                    default:
                        downloadState.reveal()
                    }
                }
            }
        }
    }
}
