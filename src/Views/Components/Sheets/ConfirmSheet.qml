import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Reveziz

// A question drawn with the theme's own sheet: a title, what the answer does, and two buttons.
// Keeping things as they are is the default (Return and Escape); the other button acts.
SheetPopup {
    id: sheet
    objectName: "confirmSheet"

    property string confirmTitle
    property string cancelTitle: "انصراف"
    property bool destructive: true

    signal confirmed
    signal canceled

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 400
    padding: 20
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 12
        color: Theme.popover
        border.width: 0.5
        border.color: Theme.border
    }

    contentItem: ColumnLayout {
        // What lies under the sheet holds still while it is open.
        OnScreen.covers: true
        // A sheet does not inherit the window's direction.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 14
        focus: true
        Keys.onReturnPressed: sheet.canceled()
        Keys.onEnterPressed: sheet.canceled()
        Keys.onEscapePressed: sheet.canceled()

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
                    objectName: "confirmTitle"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: sheet.title
                    font: AppFont.bold(15)
                    color: Theme.foreground
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignLeft
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                AppText {
                    objectName: "confirmMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    text: sheet.message
                    font: AppFont.regular(13)
                    color: Theme.mutedForeground
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SheetButton {
                objectName: "confirmCancel"
                title: sheet.cancelTitle
                isDefault: true
                Accessible.name: sheet.cancelTitle
                onClicked: sheet.canceled()
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }
            SheetButton {
                objectName: "confirmAccept"
                title: sheet.confirmTitle
                titleColor: sheet.destructive ? Theme.danger : Theme.foreground
                Accessible.name: sheet.confirmTitle
                onClicked: sheet.confirmed()
            }
        }
    }
}
