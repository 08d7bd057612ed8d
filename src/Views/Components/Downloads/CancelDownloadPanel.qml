import QtQuick
import QtQuick.Layouts
import Reveziz

// The content of the cancel confirmation: the warning, the question and what a cancel throws
// away, and the buttons (continue is the default: Return and Esc continue).
ColumnLayout {
    id: panel

    property string title
    property string message
    property bool offersPause: false

    signal keepDownloading
    signal pauseDownload
    signal cancelDownload

    // A sheet does not inherit the window's direction.
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    spacing: 14
    focus: true
    Keys.onReturnPressed: panel.keepDownloading()
    Keys.onEnterPressed: panel.keepDownloading()
    Keys.onEscapePressed: panel.keepDownloading()

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle.fill"
            color: Theme.warning
            size: 26
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            AppText {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: panel.title
                Accessible.role: Accessible.Heading
                font: AppFont.bold(15)
                color: Theme.foreground
                horizontalAlignment: Text.AlignLeft
            }
            AppText {
                objectName: "sheetMessage"
                Layout.fillWidth: true
                text: panel.message
                font: AppFont.regular(13)
                color: Theme.mutedForeground
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SheetButton {
            objectName: "keepDownloading"
            title: "ادامه دانلود"
            isDefault: true
            onClicked: panel.keepDownloading()
        }
        SheetButton {
            objectName: "pauseDownload"
            visible: panel.offersPause
            title: "مکث"
            onClicked: panel.pauseDownload()
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        SheetButton {
            objectName: "cancelDownload"
            title: "لغو دانلود"
            titleColor: Theme.danger
            onClicked: panel.cancelDownload()
        }
    }
}
