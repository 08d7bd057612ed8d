import QtQuick
import QtQuick.Controls
import Reveziz

// The confirmation before a download is stopped, shown by the main window while the app-wide
// state holds a cancel request: continue (Return, Esc), pause (a download in progress) or cancel
// (removing the item when the request says so). Closes by itself when the download has left the
// states a cancel applies to.
SheetPopup {
    id: sheet

    readonly property alias confirmation: confirmation

    title: confirmation.title
    message: confirmation.message
    visible: confirmation.active
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 400
    padding: 20
    closePolicy: Popup.NoAutoClose

    CancelConfirmationModel {
        id: confirmation
    }

    background: Rectangle {
        radius: 12
        color: Theme.popover
        border.width: 0.5
        border.color: Theme.border
    }

    contentItem: CancelDownloadPanel {
        // What lies under the sheet holds still while it is open.
        OnScreen.covers: true
        title: confirmation.title
        message: confirmation.message
        offersPause: confirmation.offersPause
        onKeepDownloading: confirmation.keepDownloading()
        onPauseDownload: confirmation.pause()
        onCancelDownload: confirmation.confirm()
    }
}
