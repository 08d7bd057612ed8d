pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The sheet that offers a newer release of the client: what is new, and download and install
// now, or later (not for a mandatory release).
// The sheet's rounded, outlined card is drawn by the window's popup behind it, which is also the
// dialog a screen reader reads, described by `message`. A focus scope: the keyboard starts on
// "بعداً" (or the message) once the release is known, and stays in the sheet when a focused button turns
// disabled, so Escape and the scrolling keys always reach it.
FocusScope {
    id: root
    objectName: "applicationUpdateView"

    // What the sheet says of the release beyond its title.
    readonly property string message: sheet.message
    // Whether the keyboard starts on the message itself (a mandatory release): it is said there.
    readonly property bool opensOnMessage: messageFocus.activeFocusOnTab

    UpdateSheetModel {
        id: sheet
    }

    // The sheet often comes by itself, over whatever the person is doing (its popup is
    // `unasked`): a Return or a Space meant for the search or a field must start nothing. The
    // keyboard starts on its first control that `startsNothing`: "بعداً", which only closes the
    // sheet, or, for a mandatory release, the sheet's message, read to a reader at once; "دانلود و
    // نصب" is reached by Tab or the pointer. The release known only once the sheet is open, the
    // keyboard goes there then; nothing moves where a control of the sheet already has it.
    function focusDefault() {
        if (root.activeFocus)
            KeyLayers.firstControl(root, true)
    }
    onActiveFocusChanged: root.focusDefault()
    Connections {
        target: sheet
        function onChanged() {
            root.focusDefault()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 26
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                color: Theme.primarySofter
                SymbolIcon { anchors.centerIn: parent; name: "arrow.down.app.fill"; size: 28; color: Theme.primary }
            }
            // The sheet's message, where the keyboard starts for a mandatory release: nothing
            // on it acts on Return or Space. There a paragraph, not a label: a reader presents a
            // dialog with the labels inside it, and would say the focused message twice;
            // elsewhere one of those labels.
            ColumnLayout {
                id: messageFocus
                objectName: "updateMessage"
                Layout.fillWidth: true
                spacing: 4
                activeFocusOnTab: sheet.mandatory && sheet.hasRelease
                readonly property bool startsNothing: true
                Accessible.role: activeFocusOnTab ? Accessible.Paragraph : Accessible.StaticText
                Accessible.name: root.message
                Accessible.focusable: activeFocusOnTab
                Label { Accessible.ignored: ScreenReader.saidAround; text: "نسخه جدید ریوزیز آماده است"; font: AppFont.bold(18); color: Theme.foreground }
                Label { Accessible.ignored: ScreenReader.saidAround; objectName: "currentVersion"; text: sheet.currentVersionText; textFormat: Text.PlainText; font: AppFont.regular(11); color: Theme.mutedForeground }
            }
        }

        Item {
            visible: !sheet.hasRelease
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 8
                Spinner {
                    id: releaseSpinner
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 20
                    color: Theme.primary
                }
                WaitWords {
                    objectName: "releaseWaitWords"
                    anchors.horizontalCenter: parent.horizontalCenter
                    waiting: releaseSpinner.longWait
                    text: "در انتظار اطلاعات نسخه‌ی جدید…"
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
            }
        }

        // The details take what the header and the buttons leave: the notes box is at most 180
        // high and gives way to the buttons (its notes scroll inside), which stay on the sheet
        // whatever the notes or the font size.
        ColumnLayout {
            objectName: "details"
            visible: sheet.hasRelease
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Label { Accessible.ignored: ScreenReader.saidAround; objectName: "versionText"; text: sheet.versionText; textFormat: Text.PlainText; font: AppFont.bold(13); color: Theme.primary }
                Label { Accessible.ignored: ScreenReader.saidAround; objectName: "buildText"; visible: text.length > 0; text: sheet.buildText; textFormat: Text.PlainText; font: AppFont.regular(11); color: Theme.mutedForeground }
                Rectangle {
                    objectName: "mandatoryBadge"
                    visible: sheet.mandatory
                    implicitWidth: badgeText.implicitWidth + 16
                    implicitHeight: badgeText.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(1, 0.23, 0.19, 0.85)
                    Label { Accessible.ignored: ScreenReader.saidAround; id: badgeText; anchors.centerIn: parent; text: "به‌روزرسانی ضروری"; font: AppFont.bold(10); color: "white" }
                }
                Item { Layout.fillWidth: true }
                Label { Accessible.ignored: ScreenReader.saidAround; objectName: "sizeText"; visible: text.length > 0; text: sheet.sizeText; textFormat: Text.PlainText; font: AppFont.regular(11); color: Theme.mutedForeground }
            }
            Label {
                Accessible.ignored: ScreenReader.saidAround
                visible: text.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                objectName: "minimumSystemText"
                text: sheet.minimumSystemText
                font: AppFont.regular(11)
                color: Theme.mutedForeground
            }
            Rectangle {
                objectName: "releaseNotesBox"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 44
                Layout.maximumHeight: Math.min(180, (notes.count > 0 ? notes.contentHeight : noNotes.implicitHeight) + 28)
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: Theme.border
                clip: true
                Label {
                    Accessible.ignored: ScreenReader.saidAround
                    id: noNotes
                    visible: notes.count === 0
                    anchors.fill: parent
                    anchors.margins: 14
                    text: "توضیحی برای این نسخه ثبت نشده است."
                    wrapMode: Text.Wrap
                    font: AppFont.regular(12)
                    color: Theme.mutedForeground
                }
                // A list rather than a column: only the rows in view are built, however long the notes.
                ListView {
                    id: notes
                    objectName: "releaseNotes"
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 8
                    clip: true
                    model: sheet.notes
                    boundsBehavior: Flickable.StopAtBounds
                    // The sheet's keys scroll the notes (below); the list takes none of its own.
                    keyNavigationEnabled: false

                    // Moves the notes by `delta` pixels, within their ends.
                    function scrollBy(delta: real) {
                        const last = originY + contentHeight - height
                        contentY = Math.max(originY, Math.min(last, contentY + delta))
                    }
                    // Shown while the notes are longer than the box, so a cut line says they scroll.
                    ScrollBar.vertical: ScrollBar {
                        policy: notes.contentHeight > notes.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }
                    delegate: RowLayout {
                        id: note
                        required property var modelData
                        width: notes.width
                        spacing: 8
                        Label {
                            visible: note.modelData.kind === "bullet"
                            text: "•"
                            Accessible.ignored: true
                            Layout.alignment: Qt.AlignTop
                            font: AppFont.bold(13)
                            color: Theme.primary
                        }
                        Label {
                            Accessible.ignored: ScreenReader.saidAround
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: note.modelData.text
                            textFormat: Text.PlainText
                            font: note.modelData.kind === "heading" ? AppFont.bold(13) : AppFont.regular(12)
                            color: note.modelData.kind === "heading" ? Theme.foreground : Theme.mutedForeground
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; visible: sheet.hasRelease }

        RowLayout {
            visible: sheet.hasRelease
            Layout.fillWidth: true
            spacing: 10
            AbstractButton {
                id: install
                objectName: "installButton"
                Accessible.name: sheet.installTitle
                enabled: !sheet.isDownloading
                topPadding: 10
                bottomPadding: 10
                leftPadding: 14
                rightPadding: 14
                implicitWidth: Math.max(150, implicitContentWidth + leftPadding + rightPadding)
                text: sheet.installTitle
                onClicked: {
                    const byKeyboard = install.visualFocus
                    sheet.install()
                    // The button is disabled while the file comes: "later", which stops it, takes
                    // the keyboard.
                    if (sheet.isDownloading && later.visible)
                        later.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
                }
                contentItem: RowLayout {
                    spacing: 8
                    opacity: install.pressed ? 0.7 : 1
                    Item { Layout.fillWidth: true }
                    Spinner { visible: sheet.isDownloading; size: 13; color: "white" }
                    SymbolIcon { visible: !sheet.isDownloading; name: "arrow.down.circle.fill"; size: 13; color: "white" }
                    Label { Accessible.ignored: ScreenReader.saidAround; text: sheet.installTitle; textFormat: Text.PlainText; font: AppFont.bold(13); color: "white" }
                    Item { Layout.fillWidth: true }
                }
                background: Rectangle { radius: 10; color: Theme.primary }
            }
            AbstractButton {
                id: later
                objectName: "laterButton"
                Accessible.name: "بعداً"
                readonly property bool startsNothing: true
                visible: !sheet.mandatory
                // Live while the file comes: it stops the download and closes the sheet.
                enabled: sheet.canClose
                topPadding: 10
                bottomPadding: 10
                leftPadding: 18
                rightPadding: 18
                onClicked: sheet.later()
                contentItem: Label {
                    Accessible.ignored: ScreenReader.saidAround
                    text: "بعداً"
                    opacity: later.pressed ? 0.7 : 1
                    font: AppFont.medium(13)
                    color: Theme.mutedForeground
                }
                background: Rectangle { radius: 10; color: Theme.surface }
            }
            Item { Layout.fillWidth: true }
        }
    }

    // Escape dismisses the sheet unless the release is mandatory; the arrows, Page Up and Page Down,
    // Home and End scroll the notes whichever button holds the keyboard.
    Keys.onEscapePressed: sheet.dismiss()
    Keys.onPressed: event => {
        const line = 40
        const page = Math.max(line, notes.height - line)
        switch (event.key) {
        case Qt.Key_Up: notes.scrollBy(-line); break
        case Qt.Key_Down: notes.scrollBy(line); break
        case Qt.Key_PageUp: notes.scrollBy(-page); break
        case Qt.Key_PageDown: notes.scrollBy(page); break
        case Qt.Key_Home: notes.scrollBy(-notes.contentHeight); break
        case Qt.Key_End: notes.scrollBy(notes.contentHeight); break
        default: return
        }
        event.accepted = true
    }
}
