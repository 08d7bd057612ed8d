pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// The update sheet: a card over a dimmed backdrop that announces one update of an installed
// application and offers the update or, when the new version was already downloaded, its file.
// It keeps no state and never closes itself: the backdrop and "بستن" ask to dismiss, the primary
// button asks to update or to show the file, and the page removes the sheet. It comes by itself
// (the update check's answer) over whatever the person is doing, typing in the page's search
// perhaps: it opens on "بستن", which only closes it, and the primary button is reached by Tab or
// the pointer.
Item {
    id: modal
    objectName: "updateSheet"

    // {name, iconPath, remoteVersion (Persian digits), remoteFileSize (Persian digits)}
    property var update: ({})
    property bool alreadyDownloaded: false

    signal dismiss
    signal updateRequested
    signal showFile

    readonly property string sizeText: modal.update.remoteFileSize || ""

    Rectangle {
        objectName: "sheetBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        TapHandler {
            onTapped: modal.dismiss()
        }
    }

    ModalCard {
        id: card
        objectName: "sheetCard"
        anchors.centerIn: parent
        width: 340
        height: column.implicitHeight + 56
        radius: 22
        color: Theme.background
        borderWidth: 1
        borderColor: Theme.border
        // Which application the update is for, then the release: a reader meets the sheet by its
        // name, the focus already on its button.
        title: [modal.update.name || "", sheetTitle.text].filter(part => part.length > 0).join("، ")
        // Where it stands, and its size.
        description: sheetStatus.text
                     + (modal.sizeText.length > 0 && sheetSize.text.length > 0
                        ? (sheetStatus.text.length > 0 ? "، " : "") + sheetSize.text : "")
        unasked: true
        onDismissRequested: modal.dismiss()

        // Black at half strength, 30 soft and 18 down.
        SoftShadow {
            radius: card.radius
            blur: 30
            offsetY: 18
            strength: 0.5
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 28
            spacing: 16

            InstalledAppIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 74
                Layout.preferredHeight: 74
                radius: 18
                inset: 6
                symbolSize: 28
                iconPath: modal.update.iconPath || ""
                outlineColor: Theme.borderHover
            }
            AppText {
                id: sheetTitle
                objectName: "sheetTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "نسخه " + (modal.update.remoteVersion || "") + " منتشر شد!"
                Accessible.role: Accessible.Heading
                textFormat: Text.PlainText
                font: AppFont.bold(15)
                color: Theme.foreground
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                AppText {
                    objectName: "sheetName"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: modal.update.name || ""
                    textFormat: Text.PlainText
                    font: AppFont.medium(13)
                    color: Theme.foreground
                }
                AppText {
                    id: sheetStatus
                    objectName: "sheetStatus"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: modal.alreadyDownloaded ? "فایل آپدیت قبلاً دانلود شده — آماده‌ی نصب است"
                                                  : "آخرین نسخه برای دانلود آماده است"
                    textFormat: Text.PlainText
                    font: AppFont.regular(11)
                    color: modal.alreadyDownloaded ? Theme.success : Theme.mutedForeground
                }
                RowLayout {
                    visible: modal.sizeText.length > 0
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 2
                    spacing: 4
                    SymbolIcon {
                        name: "internaldrive"
                        size: 10
                        color: Theme.mutedForeground
                    }
                    AppText {
                        id: sheetSize
                        objectName: "sheetSize"
                        text: "حجم دانلود: " + modal.sizeText
                        textFormat: Text.PlainText
                        font: AppFont.medium(11)
                        color: Theme.mutedForeground
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 10
                AbstractButton {
                    id: closeButton
                    objectName: "sheetClose"
                    // Where the keyboard starts: it only closes the sheet.
                    readonly property bool startsNothing: true
                    Accessible.name: "بستن"
                    leftPadding: 18
                    rightPadding: 18
                    topPadding: 10
                    bottomPadding: 10
                    onClicked: modal.dismiss()
                    contentItem: AppText {
                        text: "بستن"
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font: AppFont.medium(13)
                        color: Theme.mutedForeground
                    }
                    background: Rectangle {
                        radius: 10
                        color: closeButton.pressed ? Theme.muted : Theme.surface
                    }
                }
                PrimaryButton {
                    objectName: "sheetPrimary"
                    Layout.fillWidth: true
                    Layout.maximumWidth: modal.alreadyDownloaded ? 180 : 160
                    title: modal.alreadyDownloaded ? "نمایش فایل آپدیت" : "به‌روزرسانی کن"
                    // Says the application it acts on.
                    Accessible.name: [title, modal.update.name || ""].filter(part => part.length > 0).join("، ")
                    onClicked: modal.alreadyDownloaded ? modal.showFile() : modal.updateRequested()
                }
            }
        }
    }
}
