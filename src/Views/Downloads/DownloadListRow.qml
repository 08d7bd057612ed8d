pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// One download: icon, title line with version and attempts, status line, progress bar, the
// primary control, the controls shown while hovered, and the context menu.
Rectangle {
    id: rowView
    objectName: "downloadRow_" + itemId

    // The row's fields, each on its own, so that a progress tick touches only the status line
    // and the ring and leaves the rest of the row (and the controls under the pointer) alone.
    property string itemId
    property string title
    property string version
    property string logo
    property string attemptsText
    property string spokenName
    property var nextRetryAt
    property int retryCount
    property var status: ({})
    property string ringPhase
    property real ringProgress
    property var primary: []
    property var secondary: []
    property var menu: []
    property DownloadsPage page

    readonly property bool dimmed: status.dimmed
    // The controls shown while hovered also show while the keyboard is on one of the row's
    // controls, so that Tab and Backtab reach them.
    readonly property bool focusInside: {
        for (let f = rowView.Window.activeFocusItem; f; f = f.parent) {
            if (f === rowView)
                return true
        }
        return false
    }
    // Tab is about to enter the row from the one before: the controls shown while it has the
    // focus are made first, so that Tab takes the first of them and not the primary control after
    // them (the page sets it, and it is let go once the key has been handled).
    property bool tabArriving: false
    onTabArrivingChanged: if (tabArriving) tabArrived.restart()
    Timer {
        id: tabArrived
        interval: 0
        onTriggered: rowView.tabArriving = false
    }
    readonly property bool hovering: hover.hovered || focusInside || tabArriving
    // Drawn at all: on screen in a window that is shown; what moves or counts stops otherwise.
    readonly property bool onScreen: OnScreen.shown

    implicitHeight: 58
    color: hover.hovered ? Theme.hover : "transparent"
    // One item for a screen reader, named for what it is; its controls are its children.
    Accessible.role: Accessible.ListItem
    Accessible.name: rowView.spokenName || rowView.title

    HoverHandler {
        id: hover
    }

    // A primary control pressed by the keyboard goes when the download changes state ("مکث" gives
    // way to "ادامه"): the control now in its place takes the focus, so that it is not lost.
    property int refocusPlace: -1
    function refocus() {
        const place = rowView.refocusPlace
        if (place < 0 || primaryControls.count === 0 || rowView.focusInside)
            return
        rowView.refocusPlace = -1
        // Only where the focus was lost with the control: not where the user has put it since.
        const focused = rowView.Window.activeFocusItem
        if (focused && focused.activeFocusOnTab && focused.visible)
            return
        const control = primaryControls.itemAt(Math.min(place, primaryControls.count - 1))
        if (control)
            control.forceActiveFocus(Qt.OtherFocusReason)
    }
    onPrimaryChanged: refocusLater.restart()
    // Once the controls have been made anew.
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: rowView.refocus()
    }

    // The row that stood here went with the focus on its control of `action`: this row's control
    // of that action takes it (its first control where it has none), its controls shown while it
    // has the focus made first.
    function takeFocus(action: string) {
        rowView.tabArriving = true
        let control = null
        for (let i = 0; i < secondaryControls.count && !control; ++i) {
            const button = secondaryControls.itemAt(i) as DownloadRowButton
            if (button && button.control.action === action)
                control = button
        }
        for (let i = 0; i < primaryControls.count && !control; ++i) {
            const button = primaryControls.itemAt(i) as DownloadRowButton
            if (button && button.control.action === action)
                control = button
        }
        if (!control)
            control = primaryControls.itemAt(0)
        if (control)
            control.forceActiveFocus(Qt.OtherFocusReason)
    }

    // The menu key and Shift+F10 on one of the row's controls open the row's menu by the row.
    function openContextMenu() {
        contextMenu.popup(rowView, 0, rowView.height)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: contextMenu.popup()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12

        RemoteImage {
            objectName: "rowIcon"
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            url: rowView.logo
            placeholderColor: Theme.surfaceElevated
            radius: 8
            opacity: rowView.dimmed ? 0.5 : 1
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                // The title and the version are read in the row's name.
                AppText {
                    objectName: "rowTitle"
                    Accessible.ignored: true
                    Layout.maximumWidth: 260
                    text: rowView.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: AppFont.medium(13)
                    color: rowView.dimmed ? Theme.mutedForeground : Theme.foreground
                }
                AppText {
                    visible: text.length > 0
                    Accessible.ignored: true
                    text: rowView.version
                    textFormat: Text.PlainText
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                }
                AppText {
                    visible: text.length > 0
                    text: rowView.attemptsText
                    textFormat: Text.PlainText
                    font: AppFont.regular(11)
                    color: Theme.mutedForeground
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                AppText {
                    id: statusLabel
                    objectName: "rowStatus"
                    Layout.maximumWidth: 320
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    font: AppFont.regular(11)
                    color: rowView.status.warning ? Theme.warning : Theme.mutedForeground
                    // Counted up once a second while the countdown shows, to read the time again.
                    property int tick: 0
                    text: statusLabel.tick >= 0 && rowView.status.countdown
                          ? rowView.page.retryCountdownText(rowView.nextRetryAt, rowView.retryCount)
                          : rowView.status.text

                    Timer {
                        running: rowView.status.countdown && rowView.onScreen
                        repeat: true
                        interval: 1000
                        onTriggered: ++statusLabel.tick
                        onRunningChanged: if (running) ++statusLabel.tick
                    }
                }
            }

            Item {
                id: track
                objectName: "rowProgress"
                visible: rowView.status.bar !== "none"
                Layout.fillWidth: true
                Layout.preferredHeight: 3

                Rectangle {
                    anchors.fill: parent
                    radius: 1.5
                    color: Theme.muted
                }
                Rectangle {
                    visible: rowView.status.bar === "fill"
                    height: parent.height
                    radius: 1.5
                    width: track.width * Math.max(0, Math.min(1, rowView.status.fill))
                    anchors.left: parent.left // the leading edge once mirrored
                    color: rowView.status.barColor === "warning" ? Theme.warning
                         : rowView.status.barColor === "paused" ? Theme.alpha(Theme.mutedForeground, 0.6)
                         : Theme.primary
                    Behavior on width {
                        NumberAnimation {
                            duration: 250
                            easing.type: Easing.OutCubic
                        }
                    }
                }
                // A quarter of the track sliding from one end to the other and back while the
                // progress cannot be measured, in steps for a few seconds, then a step a second
                // (WaitMotion). At rest it stands in the middle of the track, so it is never taken
                // for a download begun from the leading end. A retry that comes back to
                // connecting goes on with the same wait: no fresh play.
                Rectangle {
                    id: segment
                    objectName: "indeterminateBar"
                    // 0 at the leading end, 1 at the trailing end.
                    readonly property real phase: sliding.swing
                    visible: rowView.status.bar === "indeterminate"
                    width: track.width * 0.25
                    height: parent.height
                    radius: 1.5
                    color: Theme.primary
                    x: track.width - width - phase * 0.75 * track.width
                    WaitMotion {
                        id: sliding
                        cycleMs: 2240
                        active: segment.visible && rowView.onScreen
                        reduceMotion: AppearanceManager.reduceMotion
                        sameWait: true
                    }
                }
            }
        }

        Repeater {
            id: secondaryControls
            model: rowView.hovering ? rowView.secondary : []
            delegate: DownloadRowButton {
                required property var modelData
                required property int index
                control: modelData
                rowStatus: index === 0 ? statusLabel.text : ""
                onActivated: rowView.page.perform(rowView.itemId, modelData.action, activeFocus)
            }
        }
        Repeater {
            id: primaryControls
            model: rowView.primary
            delegate: DownloadRowButton {
                required property var modelData
                required property int index
                control: modelData
                rowStatus: index === 0 && secondaryControls.count === 0 ? statusLabel.text : ""
                ringPhase: rowView.ringPhase || "connecting"
                ringProgress: rowView.ringProgress || 0
                onActivated: {
                    if (activeFocus)
                        rowView.refocusPlace = index
                    rowView.page.perform(rowView.itemId, modelData.action, activeFocus)
                }
            }
        }
    }

    // Its entries are made the first time it opens: a row that comes into view (a download filed
    // below it, the list scrolled) costs no menu.
    Menu {
        id: contextMenu
        objectName: "rowMenu"
        title: "گزینه‌های " + rowView.title
        // Read by a screen reader as a menu named by its title.
        Binding {
            target: contextMenu.contentItem ? contextMenu.contentItem.parent : null
            property: "Accessible.name"
            value: contextMenu.title
        }
        property bool wanted: false
        // Opened while one of the row's controls had the focus (the menu key, Shift+F10): an
        // entry that takes the row off the list hands the focus on as the row's own control does.
        property bool openedWithFocus: false
        onAboutToShow: {
            wanted = true
            openedWithFocus = rowView.focusInside
        }
        Repeater {
            model: contextMenu.wanted ? rowView.menu : []
            // A divider is an entry the keyboard passes over (it cannot be chosen), drawn as a
            // line between the groups.
            delegate: MenuItem {
                id: entry
                required property var modelData
                readonly property bool divider: modelData.type === "divider"
                objectName: divider ? "rowMenuDivider" : "rowMenu_" + modelData.action
                text: divider ? "" : modelData.title
                font: AppFont.regular(13)
                enabled: !divider
                height: divider ? 9 : implicitHeight
                Accessible.role: divider ? Accessible.Separator : Accessible.MenuItem
                Accessible.ignored: divider
                onTriggered: if (!divider) rowView.page.perform(rowView.itemId, modelData.action,
                                                                contextMenu.openedWithFocus)
                Rectangle {
                    objectName: "rowMenuDividerLine"
                    visible: entry.divider
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    height: 1
                    color: Theme.border
                }
            }
        }
    }
}
